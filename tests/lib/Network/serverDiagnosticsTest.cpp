// The server's diagnostics: the state and respawn-mode names, the
// statistics accumulator, the lag overlay on a recording engine and the
// countdown of a wait for players.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "El/Enum/enumNames.hpp"
#include "lib/Network/messageObjects.hpp"
#include "lib/Network/networkServer.hpp"
#include "lib/Network/sessionMessages.hpp"
#include "lib/Soldiers/manRespawn.hpp"
#include "lib/Ui/input.hpp"
#include "tests/lib/Engine/textFakes.hpp"
#include "tests/lib/Network/serverTransportFixture.hpp"

namespace serverdiagnosticstest {

// The position of a name in each list is its value, so a name added or moved in a table fails at
// that place. One past the last value has to give an empty name, which catches a table with an
// entry too many.
TEST(ServerNamesTest, StatesAndRespawnModesByValueAndByName) {
  const struct {
    const EnumNameEntry *table;
    std::vector<const char *> names;
  } tables[] = {
      {NetworkServerStateNames,
       {"NONE", "SELECTING MISSION", "EDITING MISSION", "ASSIGNING ROLES", "SENDING MISSION", "LOADING GAME",
        "BRIEFING", "PLAYING", "DEBRIEFING", "MISSION ABORTED"}},
      {RespawnModeNames, {"NONE", "BIRD", "INSTANT", "BASE", "GROUP", "SIDE"}},
  };
  for (const auto &t : tables) {
    for (int32_t value = 0; value < int32_t(t.names.size()); ++value) {
      SCOPED_TRACE(t.names[value]);
      EXPECT_STREQ(GetEnumName(t.table, value).Data(), t.names[value]);
      EXPECT_EQ(GetEnumValue(t.table, t.names[value]), value);
    }
    EXPECT_EQ(GetEnumName(t.table, int32_t(t.names.size())).GetLength(), 0);
  }
  EXPECT_STREQ(GetServerStateName(NSSPlaying), "PLAYING");
  // Values on either side of the table give an empty text and not a null pointer or a read outside
  // it.
  EXPECT_STREQ(GetServerStateName(10), "");
  EXPECT_STREQ(GetServerStateName(-1), "");
}

// The first sample is there to be wiped by Reset. Afterwards the minimum is the largest float, so
// that the next sample replaces it, and the average of no samples is 0 and not a division by zero.
TEST(StatAccumulatorTest, ResetAndWeightedSamples) {
  NetworkStatistics stats;
  stats.Add(7, 1);
  stats.Reset();
  EXPECT_EQ(stats.minimum, 3.4028235e38f);
  EXPECT_EQ(stats.maximum, 1.1754944e-38f);
  EXPECT_EQ(stats.sum, 0.0f);
  EXPECT_EQ(stats.weight, 0.0f);
  EXPECT_EQ(stats.last, 0.0f);
  EXPECT_EQ(stats.Average(), 0.0f);
  // The weights enter the sum and the average: 5 * 2 + 1 * 1 = 11 over a weight of 3. The minimum,
  // the maximum and the last value are kept without them.
  stats.Add(5, 2);
  stats.Add(1, 1);
  EXPECT_EQ(stats.minimum, 1.0f);
  EXPECT_EQ(stats.maximum, 5.0f);
  EXPECT_EQ(stats.sum, 11.0f);
  EXPECT_EQ(stats.weight, 3.0f);
  EXPECT_EQ(stats.last, 1.0f);
  EXPECT_FLOAT_EQ(stats.Average(), 11.0f / 3.0f);
}

// The clock that also keeps the on-screen messages.
class MessageClock : public servertest::ServerClock {
public:
  // Joins the duration and the text into one string, so that a single comparison covers both.
  void ShowMessage(int32_t timeMs, const char *text) override { shown.push_back(std::to_string(timeMs) + " " + text); }
  std::vector<std::string> shown;
};

// Keeps the drawn texts instead of rendering them. The view is set to run from 0 to 1 in both
// directions, so the fractions used by the overlay map to the screen without an offset.
class TextEngine : public texttest::FixedWidthEngine {
public:
  TextEngine() {
    EngineViewSettings view = GetViewSettings();
    view.uiTopLeftX = view.uiTopLeftY = 0;
    view.uiBottomRightX = view.uiBottomRightY = 1;
    SetViewSettings(view);
  }
  struct Text {
    float x, y, size;
    uint32_t color;
    std::string text;
  };
  std::vector<Text> texts;
  void DrawText(float x, float y, const TextDrawAttr &attr, const char *text) override {
    texts.push_back({x, y, attr.size, attr.color.Value(), text});
  }
};

// A server that keeps the ServerTimeout messages it sends.
class CountdownServer : public NetworkServer {
public:
  using NetworkServer::NetworkServer;
  // Notes the countdown messages and passes each message on, so the server behaves as usual. The
  // fields are read before the base class is given the pointer, since the message may not be this
  // function's to use afterwards.
  int32_t SendNetworkMessage(int32_t to, NetworkMessage *message, int32_t type, int32_t flags) override {
    if (const auto *timeout = dynamic_cast<const NetworkMessageServerTimeout *>(message))
      timeouts.push_back({to, timeout->timeout, flags});
    return NetworkServer::SendNetworkMessage(to, message, type, flags);
  }
  struct Sent {
    int32_t to, seconds, flags;
    // Lets whole vectors of sent messages be compared in one expectation.
    bool operator==(const Sent &) const = default;
  };
  std::vector<Sent> timeouts;
};

class ServerDiagnosticsTest : public ::testing::Test {
protected:
  void SetUp() override {
    clock.makeTransport = false;
    server = std::make_unique<CountdownServer>(nullptr);
  }
  void TearDown() override {
    // The server goes first, while the clock and the engine it may use still exist. The global
    // engine pointer is then put back, because a test can leave it pointing at a member that dies
    // with the fixture.
    server.reset();
    GEngine = previousEngine;
  }

  MessageClock clock;
  std::unique_ptr<CountdownServer> server;
  TextEngine engine;
  // Read when the fixture is built, before a test body can change the global.
  Engine *previousEngine = GEngine;
};

TEST_F(ServerDiagnosticsTest, DebugKeySevenTogglesTheLagOverlayOfPlayersAboveTheThreshold) {
  GEngine = &engine;
  // 0.99 stays just below the threshold of 1.0, so this player must not get a line.
  server->AddPlayerInfo(5, false, "Near")->desyncStats.Add(0.99f, 1);
  NetworkPlayerInfo *far = server->AddPlayerInfo(6, false, "Far");
  // The two samples give the three numbers of the line: the last is 150, the largest 150 and the
  // average (60 + 150) / 2 = 105.
  far->desyncStats.Add(60, 1);
  far->desyncStats.Add(150, 1);
  server->AddPlayerInfo(7, false, "Quiet");
  NetworkPlayerInfo *slight = server->AddPlayerInfo(8, false, "Slight");
  slight->desyncStats.Add(50, 1);

  // The overlay is off at first, so nothing may be drawn although two players lag enough.
  server->DrawLagDiagnostics();
  EXPECT_TRUE(engine.texts.empty());
  EXPECT_TRUE(engine.rects.empty());

  GInput().FeedDebugKey(7);
  server->UpdateDiagnostics();
  EXPECT_TRUE(server->IsLagDiagnosticsOn());
  EXPECT_EQ(clock.shown, std::vector<std::string>{"500 Lag diags On"});
  // Only the players whose largest sample reaches 1.0, one line each.
  ASSERT_EQ(engine.texts.size(), 2u);
  EXPECT_EQ(engine.texts[0].text, "Far - 150, max 150, avg 105");
  EXPECT_FLOAT_EQ(engine.texts[0].x, 0.05f);
  EXPECT_FLOAT_EQ(engine.texts[0].y, 0.08f);
  EXPECT_FLOAT_EQ(engine.texts[0].size, 0.02f);
  EXPECT_EQ(engine.texts[0].color, 0xc0ffffffu);
  EXPECT_EQ(engine.texts[1].text, "Slight - 50, max 50, avg 50");
  // The second line stands one text size of 0.02 below the first. The players left out take up no
  // line.
  EXPECT_FLOAT_EQ(engine.texts[1].y, 0.10f);
  // The bars, in pixels of the 1000 x 1000 area: full width for 150, half
  // of it for 50.
  ASSERT_EQ(engine.rects.size(), 2u);
  const float w = float(engine.Width2D()), h = float(engine.Height2D());
  EXPECT_FLOAT_EQ(engine.rects[0].rect.x, 0.05f * w);
  EXPECT_FLOAT_EQ(engine.rects[0].rect.y, 0.08f * h);
  EXPECT_FLOAT_EQ(engine.rects[0].rect.w, 0.8f * w);
  EXPECT_FLOAT_EQ(engine.rects[0].rect.h, 0.02f * h);
  EXPECT_EQ(engine.rects[0].pars.colorTL.Value(), 0x60404000u);
  // The bars are not scaled to the longest one: 50 is a third of 150 but fills half of the width.
  EXPECT_FLOAT_EQ(engine.rects[1].rect.w, 0.4f * w);

  // The press was consumed: the next frame draws again without a toggle.
  engine.texts.clear();
  server->DrawLagDiagnostics();
  EXPECT_EQ(engine.texts.size(), 2u);
  // This time no separate update follows the key press. The drawing call has to notice the key
  // itself, switch the overlay off and draw nothing in the same call.
  GInput().FeedDebugKey(7);
  engine.texts.clear();
  server->DrawLagDiagnostics();
  EXPECT_FALSE(server->IsLagDiagnosticsOn());
  EXPECT_TRUE(engine.texts.empty());
  EXPECT_EQ(clock.shown.back(), "500 Lag diags Off");
}

// The wait is the minimum plus the part of (maximum - minimum) that belongs to the players not
// ready. For 3 of 4 the total is raised to 8, so 5/8 of 20000 = 12500 is added. With nobody there
// the whole span is added, and a negative span adds nothing.
TEST_F(ServerDiagnosticsTest, CountdownEndsAtTheMinimumPlusTheShareOfPlayersNotReady) {
  // The last state change was at 1000 (the server's construction).
  const struct {
    const char *label;
    int32_t ready, total, minimum, maximum, end;
  } cases[] = {
      {"3 of 4: fewer than 8 count as 8, fraction 0.375", 3, 4, 10000, 30000, 1000 + 10000 + 12500},
      {"4 of 8: fraction 0.5", 4, 8, 10000, 30000, 1000 + 10000 + 10000},
      {"nobody", 0, 0, 10000, 30000, 1000 + 30000},
      {"everybody of 10", 10, 10, 10000, 30000, 1000 + 10000},
      {"a minimum above the maximum ends at the minimum", 0, 4, 20000, 10000, 1000 + 20000},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.label);
    // The last millisecond before the end must still wait, and the end itself must not, which pins
    // the time exactly.
    clock.now = c.end - 1;
    EXPECT_FALSE(server->WaitForPlayers(c.ready, c.total, c.minimum, c.maximum));
    clock.now = c.end;
    EXPECT_TRUE(server->WaitForPlayers(c.ready, c.total, c.minimum, c.maximum));
  }
}

TEST_F(ServerDiagnosticsTest, CountdownAnnouncesTheSecondsLeftWhenTheyChange) {
  // The three states show who is told: the connected host and the player in the briefing get the
  // message, and the one still in NCSCreated does not.
  server->AddPlayerInfo(2, false, "Host")->clientState = NCSConnected;
  server->AddPlayerInfo(5, false, "Early")->clientState = NCSCreated;
  server->AddPlayerInfo(6, false, "Ready")->clientState = NCSBriefingRead;
  // The end is at 23500: 22500 ms left are 23 seconds.
  clock.now = 1000;
  EXPECT_FALSE(server->WaitForPlayers(3, 4, 10000, 30000));
  using Sent = CountdownServer::Sent;
  EXPECT_EQ(server->timeouts, (std::vector<Sent>{{2, 23, NMFGuaranteed}, {6, 23, NMFGuaranteed}}));
  EXPECT_EQ(clock.shown, std::vector<std::string>{"1000 Time left: 23"});
  // The same second sends nothing new.
  clock.now = 1400;
  EXPECT_FALSE(server->WaitForPlayers(3, 4, 10000, 30000));
  EXPECT_EQ(server->timeouts.size(), 2u);
  // 23500 - 2600 = 20900 ms are left, which rounds up to 21. The 22 was never announced: only the
  // current number is sent, and skipped ones are not made up for.
  clock.now = 2600;
  EXPECT_FALSE(server->WaitForPlayers(3, 4, 10000, 30000));
  ASSERT_EQ(server->timeouts.size(), 4u);
  EXPECT_EQ(server->timeouts.back().seconds, 21);
  EXPECT_EQ(clock.shown.back(), "1000 Time left: 21");
  // At the end the wait is over and no message for zero seconds is sent, so the count stays at 4.
  clock.now = 23500;
  EXPECT_TRUE(server->WaitForPlayers(3, 4, 10000, 30000));
  EXPECT_EQ(server->timeouts.size(), 4u);
}

} // namespace serverdiagnosticstest
