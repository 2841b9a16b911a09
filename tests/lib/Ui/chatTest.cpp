// The chat list: its defaults, rows and scrolling, drawing with fading,
// subtitles and highlight, wrapping of UTF-8 text, the voice line, sender
// designations and the upper-cased script rows.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "lib/Network/networkManager.hpp"
#include "lib/Ui/chat.hpp"
#include "lib/Ui/chatChannels.hpp"
#include "lib/Ui/gameConfig.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/World/glob.hpp"
#include "tests/lib/Commands/controlErrorLines.hpp"
#include "tests/lib/Ui/uiTestFixture.hpp"

namespace chattest {

// Texts 0.01 of the 2D width per byte; every font loads as one family.
class ChatEngine : public uitest::UiEngine {
public:
  // Records the requested name and returns the same font for each request, so tests can check what
  // the layout asked for without font data. The size is ignored.
  Ref<Font> LoadFont(const RString &name, int32_t) override {
    fontLoads.push_back(name.Data() ? name.Data() : "");
    return font;
  }
  Ref<Font> font = new Font;
};

// The network manager of a session: its client state, identities, who is
// speaking and the own voice.
class ChatNetwork : public NetworkManager {
public:
  // Constructing the object makes it the global network manager, and destroying it restores the
  // one it replaced. Nested instances therefore have to end in reverse order, as scoped objects
  // do.
  ChatNetwork() : _previous(NetworkManager::SetInstance(this)) {}
  ~ChatNetwork() override { NetworkManager::SetInstance(_previous); }
  int32_t GetClientState() const override { return clientState; }
  int32_t GetMode() const override { return 1; }
  int32_t GetPlayer() const override { return self; }
  // A null list stands for a session without identities, which differs from an empty list.
  const AutoArray<PlayerIdentity> *GetIdentities() const override { return withIdentities ? &identities : nullptr; }
  const PlayerIdentity *FindIdentity(int32_t player) const override {
    for (const PlayerIdentity &identity : identities)
      if (identity.player == player) return &identity;
    return nullptr;
  }
  bool IsPlayerSpeaking(int32_t player) const override { return speaking.count(player) > 0; }
  bool IsSpeaking() const override { return transmitting; }
  void AddIdentity(int32_t player, const char *name) {
    PlayerIdentity identity;
    identity.player = player;
    identity.name = name;
    identities.Add(identity);
  }

  int32_t clientState = 0, self = 2;
  bool withIdentities = true, transmitting = false;
  AutoArray<PlayerIdentity> identities;
  std::set<int32_t> speaking;

private:
  NetworkManager *_previous;
};

// Five lines of height 0.03 start at y = 0.5, so the bottom line is at 0.5 + 4 * 0.03 = 0.62, the
// value many tests below expect. The two smaller classes each lack one thing that drawing needs: a
// positive number of rows, or a font.
constexpr const char *ChatLayout = R"(
class RscChatTest {
  x = 0.1; y = 0.5; w = 0.4; h = 0.03; rows = 5; font = "chatFont"; size = 0.02;
  colorBackground[] = {0, 0, 0, 0.8};
  colorPlayerBackground[] = {1, 0, 0, 0.6};
  colorGlobalChannel[] = {0.8, 0.8, 0.8, 1};
  colorSideChannel[] = {0, 0.9, 0.9, 1};
  colorCommandChannel[] = {0, 0, 0.9, 1};
  colorGroupChannel[] = {0.1, 0.9, 0.2, 1};
  colorVehicleChannel[] = {0.9, 0.8, 0, 1};
  colorDirectChannel[] = {0.9, 0, 0.8, 1};
  colorPlayerChannel[] = {1, 1, 1, 1};
};
class RscChatNoRows { rows = -3; font = "chatFont"; };
class RscChatNoFont { x = 0.1; y = 0.5; w = 0.4; h = 0.03; rows = 5; size = 0.02; };
)";

// Colours are packed with alpha in the top byte. A component of 0.8 becomes 204, or 0xCC, so the
// grey text is opaque and the black background has alpha 0xCC.
constexpr uint32_t GlobalColor = 0xFFCCCCCCu, BackgroundColor = 0xCC000000u;

// Gives each test a fresh list with the layout loaded, a recording engine of 800 by 600 and a
// controllable network. It saves the global options, clock and channel that tests change and puts
// them back afterwards.
class ChatTest : public uitest::UiTest {
protected:
  void SetUp() override {
    UiTest::SetUp();
    _previousEngine = GEngine;
    chatEngine.width = 800, chatEngine.height = 600;
    chatEngine.SetViewSettings(engine.GetViewSettings());
    // The recording engine has to be the global one before the layout is loaded, because loading
    // the layout requests the font from it.
    GEngine = &chatEngine;
    _previousTime = Glob().time;
    _previousVonID = Glob().config.serverDifficulty[DTVonID];
    _previousSubtitles = SubtitlesOption;
    _previousChannel = GChatChannel;
    Glob().time = 0;
    Config(ChatLayout);
    list.LoadLayout(*Pars().FindEntry("RscChatTest"));
  }
  void TearDown() override {
    GChatChannel = _previousChannel;
    SubtitlesOption = _previousSubtitles;
    Glob().config.serverDifficulty[DTVonID] = _previousVonID;
    Glob().time = _previousTime;
    GEngine = _previousEngine;
    UiTest::TearDown();
  }
  // Draws a frame afresh and answers the texts drawn, in order.
  std::vector<std::string> Frame() {
    // The recorder keeps adding calls, so both logs are emptied first. Index 0 then means the
    // first text of this frame, which is the one on the bottom line.
    chatEngine.clippedTexts.clear();
    chatEngine.rects.clear();
    list.Draw();
    std::vector<std::string> texts;
    for (const auto &call : chatEngine.clippedTexts) texts.push_back(call.text);
    return texts;
  }
  // The checked access throws if fewer texts were drawn, so a failing test doesn't read past the
  // recorded calls.
  const enginetest::RecordingEngine::ClippedTextCall &Text(size_t i) const { return chatEngine.clippedTexts.at(i); }
  // The box drawn behind the text i (one box per text).
  const enginetest::RecordingEngine::Rect2DCall &Box(size_t i) const { return chatEngine.rects.at(i); }
  void Add(const char *text, ChatChannel channel = CCGlobal, const char *from = "") {
    list.AddRow(channel, RString(from), RString(text), false, true);
  }

  ChatEngine chatEngine;
  ChatNetwork network;
  ChatList list;

private:
  Engine *_previousEngine = nullptr;
  int32_t _previousTime = 0, _previousChannel = CCGlobal;
  bool _previousVonID = false, _previousSubtitles = true;
};

// A list that never got a layout has no lines, so even a fresh row produces no text and no box.
// The channel colours come from built-in values: 0.9 becomes 230, or 0xE6, in the side and direct
// colours.
TEST(ChatListDefaults, NothingIsDrawnAndTheColoursAreTheDefaults) {
  ChatList list;
  EXPECT_EQ(list.GetLines(), 0);
  EXPECT_EQ(list.GetScroll(), -1);
  EXPECT_EQ(list.GetChannelColor(CCGlobal).Value(), GlobalColor);
  EXPECT_EQ(list.GetChannelColor(CCSide).Value(), 0xFF00E6E6u);
  EXPECT_EQ(list.GetChannelColor(CCDirect).Value(), 0xFFE600CCu);
  EXPECT_EQ(list.GetChannelColor(CCPlayer).Value(), 0u) << "no default of its own";
  EXPECT_EQ(list.GetBackgroundColor().Value() >> 24, 204u);
  enginetest::RecordingEngine engine;
  Engine *previous = GEngine;
  GEngine = &engine;
  list.AddRow(CCGlobal, RString(), RString("hi"), false, true);
  list.Draw();
  // The global engine is put back before the checks, because the recorder is a local object and
  // must not remain installed when the test ends.
  GEngine = previous;
  EXPECT_TRUE(engine.clippedTexts.empty());
  EXPECT_TRUE(engine.rects.empty());
}

// The set-up has already loaded the layout once, hence the single font request. The player
// background's alpha of 0.6 becomes 153, or 0x99. Loading the layout again over an existing row
// must change only the appearance and leave the row in place.
TEST_F(ChatTest, TheLayoutSetsPlaceFontAndColoursAndKeepsTheRows) {
  Add("kept");
  EXPECT_EQ(list.GetLines(), 5);
  EXPECT_EQ(chatEngine.fontLoads, std::vector<std::string>{"chatFont"});
  EXPECT_EQ(list.GetPlayerBackgroundColor().Value(), 0x99FF0000u) << "read and kept";
  EXPECT_EQ(list.GetChannelColor(CCPlayer).Value(), 0xFFFFFFFFu);
  list.LoadLayout(*Pars().FindEntry("RscChatTest"));
  EXPECT_EQ(list.Size(), 1);
}

TEST_F(ChatTest, LayoutsWithoutLinesOrFontDrawNothing) {
  Add("hi");
  for (const char *layout : {"RscChatNoRows", "RscChatNoFont"}) {
    SCOPED_TRACE(layout);
    ChatList other;
    other.AddRow(CCGlobal, RString(), RString("hi"), false, true);
    other.LoadLayout(*Pars().FindEntry(layout));
    chatEngine.clippedTexts.clear();
    other.Draw();
    EXPECT_TRUE(chatEngine.clippedTexts.empty());
  }
}

// ---- rows and scrolling ----

TEST_F(ChatTest, TheListKeepsAHundredRowsNewestFirst) {
  // Rows are inserted at the front and the list is capped at 100. Adding "0" to "100" makes 101
  // rows, so "0" drops off the end and index 99 holds "1".
  for (int i = 0; i < 101; ++i) Add(std::to_string(i).c_str());
  ASSERT_EQ(list.Size(), 100);
  EXPECT_STREQ(list[0]._text.Data(), "100");
  EXPECT_STREQ(list[99]._text.Data(), "1") << "the first row added is gone";
  list.Clear();
  EXPECT_EQ(list.Size(), 0);
}

// A row stores both clocks, since which of them decides its age is chosen later, when it is drawn.
// Different values show that the two aren't mixed up.
TEST_F(ChatTest, ARowStampsTheClocksAndFlags) {
  Glob().time = 1234;
  Glob().uiTime = 5678;
  list.AddRow(CCSide, RString("Alpha"), RString("go"), true, false);
  EXPECT_EQ(list[0]._channel, CCSide);
  EXPECT_STREQ(list[0]._from.Data(), "Alpha");
  EXPECT_EQ(list[0]._time, 1234);
  EXPECT_EQ(list[0]._uiTime, 5678);
  EXPECT_TRUE(list[0]._highlight);
  EXPECT_FALSE(list[0]._alwaysShown);
}

// The first step up goes from -1 to 0, so six steps reach 5. A new row pushes the older ones one
// index further, and the scroll moves from 5 to 6 to keep the same rows in view. At 0 or -1 the
// view stays at the newest row, so the value doesn't change.
TEST_F(ChatTest, AScrolledBackViewKeepsShowingTheSameRows) {
  for (int i = 0; i < 10; ++i) Add("row");
  struct Case {
    int ups, before, after;
  } cases[] = {{6, 5, 6}, {1, 0, 0}, {0, -1, -1}};
  for (const Case &c : cases) {
    list.ResetScroll();
    for (int i = 0; i < c.ups; ++i) list.ScrollUp();
    ASSERT_EQ(list.GetScroll(), c.before);
    Add("new");
    EXPECT_EQ(list.GetScroll(), c.after);
  }
}

// With three rows the highest index is 2, and further steps up have no effect. Stepping down ends
// at 0, which still counts as scrolled, so only ResetScroll returns to -1, where the list follows
// and rows can fade.
TEST_F(ChatTest, ScrollingStopsAtTheOldestAndTheNewestRow) {
  for (int i = 0; i < 3; ++i) Add("row");
  for (int i = 0; i < 10; ++i) list.ScrollUp();
  EXPECT_EQ(list.GetScroll(), 2);
  for (int i = 0; i < 10; ++i) list.ScrollDown();
  EXPECT_EQ(list.GetScroll(), 0) << "never back to following";
  list.ResetScroll();
  EXPECT_EQ(list.GetScroll(), -1);
}

// ---- drawing ----

TEST_F(ChatTest, ARowIsDrawnOnTheBottomLineInItsBox) {
  // The text starts 0.008 inside the box, and half of the spare height, (0.03 - 0.02) / 2 = 0.005,
  // lowers it to 0.625. The sender, colon and quotes make 11 bytes, so the box is 0.11 plus two
  // margins wide: 0.126 * 800 = 100.8 pixels. Clipping uses relative coordinates, whereas the box
  // is given in pixels.
  Add("hi", CCGlobal, "Alpha");
  ASSERT_EQ(Frame(), std::vector<std::string>{"Alpha: \"hi\""});
  EXPECT_FLOAT_EQ(Text(0).x, 0.108f);
  EXPECT_FLOAT_EQ(Text(0).y, 0.625f);
  EXPECT_FLOAT_EQ(Text(0).clip.x, 0.1f);
  EXPECT_FLOAT_EQ(Text(0).clip.y, 0.62f);
  EXPECT_FLOAT_EQ(Text(0).clip.w, 0.4f);
  EXPECT_FLOAT_EQ(Text(0).clip.h, 0.03f);
  EXPECT_EQ(Text(0).color.Value(), GlobalColor);
  ASSERT_EQ(chatEngine.rects.size(), 1u);
  EXPECT_FLOAT_EQ(Box(0).rect.x, 80);
  EXPECT_FLOAT_EQ(Box(0).rect.y, 0.62f * 600);
  EXPECT_NEAR(Box(0).rect.w, (0.11f + 0.016f) * 800, 1e-3);
  EXPECT_NEAR(Box(0).rect.h, 0.03f * 600, 1e-3);
  EXPECT_EQ(Box(0).pars.colorTL.Value(), BackgroundColor);
}

// A subtitle row needs both the list's own option and the mission's flag, so switching off either
// one hides it. Hidden and empty rows don't leave a gap: the next visible row takes the bottom
// line.
TEST_F(ChatTest, EmptyRowsAndHiddenSubtitlesUseNoLine) {
  Add("older");
  Add("");
  list.AddRow(CCGlobal, RString(), RString("subtitle"), false, false);
  struct Case {
    bool option, mission;
    std::vector<std::string> drawn;
  } cases[] = {{true, true, {"subtitle", "older"}}, {false, true, {"older"}}, {true, false, {"older"}}};
  for (const Case &c : cases) {
    list.SetSubtitlesOption(c.option);
    SubtitlesOption = c.mission;
    EXPECT_EQ(Frame(), c.drawn);
    EXPECT_FLOAT_EQ(Text(0).clip.y, 0.62f) << "the first drawn row is on the bottom line";
  }
}

// The expected values fit a linear fade from 25 to 30 seconds. At 25500 ms the factor is 0.9, so
// the text alpha is 229 and the box alpha 204 * 0.9 = 183. At 27000 ms it is 0.6, giving 152 and
// 122. With the scroll at 0 the age is ignored and even a row of 31 seconds is drawn in full.
TEST_F(ChatTest, OldRowsFadeAndVanishWhileTheListFollows) {
  struct Case {
    int32_t ageMs;
    int scroll;
    bool drawn;
    uint32_t textAlpha, boxAlpha;
  } cases[] = {
      {25500, -1, true, 229, 183}, {27000, -1, true, 152, 122}, {31000, -1, false, 0, 0},
      {25500, 0, true, 255, 204},  {27000, 0, true, 255, 204},  {31000, 0, true, 255, 204},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.ageMs);
    list.Clear();
    list.ResetScroll();
    Glob().time = 0;
    Add("old");
    if (c.scroll == 0) list.ScrollUp();
    Glob().time = c.ageMs;
    const std::vector<std::string> texts = Frame();
    ASSERT_EQ(texts.size(), c.drawn ? 1u : 0u);
    if (!c.drawn) continue;
    EXPECT_EQ(Text(0).color.Value() >> 24, c.textAlpha);
    EXPECT_EQ(Box(0).pars.colorTL.Value() >> 24, c.boxAlpha);
    // Fading changes the alpha byte alone and leaves the colour as it was.
    EXPECT_EQ(Text(0).color.Value() & 0xFFFFFF, GlobalColor & 0xFFFFFF);
  }
}

// Only the interface clock advances here, by 40 seconds, well past the fade. With client state 1
// the row is gone, but with state 0 its age is measured in game time, which stands still, so it
// remains.
TEST_F(ChatTest, UnderAClientTheAgeCountsUiTime) {
  struct Case {
    int32_t clientState;
    bool fades;
  } cases[] = {{1, true}, {0, false}};
  for (const Case &c : cases) {
    list.Clear();
    network.clientState = c.clientState;
    Glob().time = 0, Glob().uiTime = 0;
    Add("paused");
    Glob().uiTime = 40000; // the game stands still
    EXPECT_EQ(Frame().size(), c.fades ? 0u : 1u) << c.clientState;
  }
}

// Text and box swap their complete colours, alpha included, so the text takes the translucent
// background colour.
TEST_F(ChatTest, AHighlightedRowExchangesItsColours) {
  list.AddRow(CCGlobal, RString(), RString("look"), true, true);
  ASSERT_EQ(Frame().size(), 1u);
  EXPECT_EQ(Text(0).color.Value(), BackgroundColor);
  EXPECT_EQ(Box(0).pars.colorTL.Value(), GlobalColor);
}

// Seven rows compete for five lines, so "1" and "0" don't fit while the list follows. Three steps
// up give a scroll of 2, and drawing then starts at index 2, which is "4", and ends with the
// oldest row.
TEST_F(ChatTest, TheNewestRowsFillTheLinesFromTheBottom) {
  for (int i = 0; i < 7; ++i) Add(std::to_string(i).c_str());
  EXPECT_EQ(Frame(), (std::vector<std::string>{"6", "5", "4", "3", "2"}));
  EXPECT_FLOAT_EQ(Text(4).clip.y, 0.5f);
  list.ScrollUp(), list.ScrollUp(), list.ScrollUp();
  EXPECT_EQ(Frame(), (std::vector<std::string>{"4", "3", "2", "1", "0"})) << "scrolled back by two";
}

// ---- wrapping ----

TEST_F(ChatTest, LongTextsWrapAtTheLastSpaceAndDrawBottomUp) {
  // The line has room for 0.4 - 0.016 = 0.384, which is 38 bytes. Spaces stand at indexes 9, 19,
  // 29 and 39, so the last one that fits is at 29 and the first line takes 30 bytes, including
  // that space. The other 30 bytes fit on one line and are drawn first, at the bottom.
  std::string text;
  for (const char c : std::string("abcde")) text += std::string(9, c) + " ";
  text += std::string(10, 'f');
  ASSERT_EQ(text.size(), 60u);
  Add(text.c_str());
  ASSERT_EQ(Frame(), (std::vector<std::string>{text.substr(30), text.substr(0, 30)}));
  EXPECT_FLOAT_EQ(Text(0).clip.y, 0.62f);
  EXPECT_FLOAT_EQ(Text(1).clip.y, 0.59f) << "the first line on top";
  EXPECT_NEAR(Box(1).rect.w, (0.30f + 0.016f) * 800, 1e-3);
}

// Without a space to break at, the line is filled with the 38 bytes that fit and the remaining 12
// go to the next line. Drawing runs from the bottom up, so the short remainder comes first.
TEST_F(ChatTest, AWordLongerThanTheLineIsCutAtTheOverflowingGlyph) {
  const std::string word(50, 'w');
  Add(word.c_str());
  EXPECT_EQ(Frame(), (std::vector<std::string>{std::string(12, 'w'), std::string(38, 'w')}));
}

// Twenty characters of four bytes make 80 bytes. Cutting purely by width at 38 bytes would land
// inside the tenth character, so the line has to end after nine, at 36 bytes. Each piece must
// begin with a lead byte.
TEST_F(ChatTest, FourByteCharactersAreNeverSplit) {
  std::string text;
  for (int i = 0; i < 20; ++i) text += "\xF0\x9F\x98\x80";
  Add(text.c_str());
  const std::vector<std::string> lines = Frame();
  ASSERT_GE(lines.size(), 2u);
  std::string joined;
  // The lines are read in reverse because the last part of a text is drawn first. Joined in that
  // order they must give back the text without a lost or repeated byte.
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
    EXPECT_EQ(line->size() % 4, 0u) << *line;
    EXPECT_EQ(static_cast<unsigned char>((*line)[0]), 0xF0u);
    joined += *line;
  }
  EXPECT_EQ(joined, text);
}

// The 45 letters exceed the 38 that fit, so the broken bytes are met while the text is being
// wrapped. A character cut short by the end of the text must not lead the scan past it. The stray
// byte and "bc" are separate literals, because a hex escape would take the following b and c as
// digits.
TEST_F(ChatTest, BrokenUtf8IsDrawnWithinTheText) {
  struct Case {
    const char *name;
    std::string text;
    const char *report;
  } cases[] = {
      {"stray continuation byte", std::string(45, 'a') + "\x80" + "bc", "(c & 0xc0) == 0xc0"},
      {"truncated at the end", std::string(45, 'a') + "\xF0\x9F", nullptr},
      {"lead alone at the end", std::string(45, 'a') + "\xE2", nullptr},
      {"too many continuation bytes", std::string(45, 'a') + "\xF0\x80\x80\x80\x80\x80\x80" + "z",
       "Character too long"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The collector has to exist before the frame is drawn, since the reports arise while the text
    // is being wrapped. It is made afresh for each case so that an earlier report can't satisfy a
    // later one.
    controltest::ErrorLines errors;
    list.Clear();
    Add(c.text.c_str());
    const std::vector<std::string> lines = Frame();
    std::string joined;
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) joined += *line;
    EXPECT_EQ(joined, c.text);
    if (c.report) EXPECT_TRUE(errors.Has(c.report));
  }
}

// ---- the voice line ----

class ChatVoiceTest : public ChatTest {
protected:
  void SetUp() override {
    ChatTest::SetUp();
    // Speakers are shown only with this difficulty flag on. Id 2 is the network's own player, so
    // "Me" is the local player and "Bob" a remote one, and the ordinary row shows whether the
    // voice line moves the others.
    Glob().config.serverDifficulty[DTVonID] = true;
    network.AddIdentity(2, "Me");
    network.AddIdentity(3, "Bob");
    Add("row");
  }
};

// The voice line takes the bottom line at 0.62 and moves the rows up by one height to 0.59. The
// name is two bytes wide, so its box is 0.02 plus the two margins. On the direct channel the local
// player isn't entered among the speakers at all, although he is transmitting.
TEST_F(ChatVoiceTest, TheLocalPlayerShowsOnHisChannelUnlessItIsDirect) {
  network.transmitting = true;
  SetChatChannel(CCSide);
  ASSERT_EQ(Frame(), (std::vector<std::string>{"Me", "row"}));
  EXPECT_EQ(Text(0).color, list.GetChannelColor(CCSide));
  EXPECT_FLOAT_EQ(Text(0).x, 0.108f);
  EXPECT_FLOAT_EQ(Text(0).clip.y, 0.62f);
  EXPECT_FLOAT_EQ(Text(1).clip.y, 0.59f) << "the rows move up a line";
  EXPECT_NEAR(Box(0).rect.x, 80, 1e-3);
  EXPECT_NEAR(Box(0).rect.w, (0.02f + 0.016f) * 800, 1e-3);

  ChatNetwork direct; // a fresh list state for the direct channel
  ChatList other;
  other.LoadLayout(*Pars().FindEntry("RscChatTest"));
  direct.AddIdentity(2, "Me");
  direct.transmitting = true;
  SetChatChannel(CCDirect);
  other.Draw();
  EXPECT_EQ(other.GetSpeakers().Size(), 0);
}

// Voice channels are numbered differently from chat channels, so the colour has to be looked up
// after a conversion: 0 is direct, 5 global and 1 side. The repeated frames also show that a
// speaker already listed takes on the colour of his new channel.
TEST_F(ChatVoiceTest, ARemotePlayerShowsInTheColourOfHisChatChannel) {
  network.speaking = {3};
  network.SetKnownVoiceChannel(3, 0);
  ASSERT_EQ(Frame(), (std::vector<std::string>{"Bob", "row"}));
  EXPECT_EQ(Text(0).color, list.GetChannelColor(CCDirect)) << "voice channel 0 is the direct chat channel";
  network.SetKnownVoiceChannel(3, 5);
  Frame();
  EXPECT_EQ(Text(0).color, list.GetChannelColor(CCGlobal));
  network.SetKnownVoiceChannel(3, 1);
  Frame();
  EXPECT_EQ(Text(0).color, list.GetChannelColor(CCSide));
}

// Bob is speaking, but his channel was never reported, so no colour can be chosen for him. He is
// left out and no line is reserved.
TEST_F(ChatVoiceTest, ASpeakerWithoutAKnownChannelIsNotShown) {
  network.speaking = {3};
  EXPECT_EQ(Frame(), std::vector<std::string>{"row"});
}

// Both periods run from the moment Bob was last heard. His name stays up to and including 1000 ms
// and is gone at 1001. The empty line is kept until just before 2000 ms, so the rows don't jump in
// short pauses. If it were counted from his removal, the rows would still be raised at 2000.
TEST_F(ChatVoiceTest, SilentSpeakersGoAndTheEmptyLineStaysTwoSeconds) {
  network.speaking = {3};
  network.SetKnownVoiceChannel(3, 3);
  Frame();
  network.speaking.clear();
  Glob().uiTime = 1000;
  EXPECT_EQ(Frame(), (std::vector<std::string>{"Bob", "row"})) << "kept for 1000 ms";
  Glob().uiTime = 1001;
  EXPECT_EQ(Frame(), std::vector<std::string>{"row"});
  EXPECT_EQ(list.GetSpeakers().Size(), 0);
  EXPECT_FLOAT_EQ(Text(0).clip.y, 0.59f) << "the empty voice line is reserved";
  Glob().uiTime = 1999;
  Frame();
  EXPECT_FLOAT_EQ(Text(0).clip.y, 0.59f);
  Glob().uiTime = 2000;
  Frame();
  EXPECT_FLOAT_EQ(Text(0).clip.y, 0.62f) << "the rows move down a line";
}

TEST_F(ChatVoiceTest, NamesThatDoNotFitStopTheLine) {
  network.identities.Clear();
  network.AddIdentity(3, "twenty-letter-name-1");
  network.AddIdentity(4, "twenty-letter-name-2");
  network.AddIdentity(5, "x");
  network.speaking = {3, 4, 5};
  for (int32_t player : {3, 4, 5}) network.SetKnownVoiceChannel(player, 1);
  EXPECT_EQ(Frame(), (std::vector<std::string>{"twenty-letter-name-1", "row"}));
}

// The local player is transmitting on a channel that would otherwise show him, so the flag alone
// accounts for his absence.
TEST_F(ChatVoiceTest, WithoutVonIDNobodyIsShown) {
  Glob().config.serverDifficulty[DTVonID] = false;
  network.transmitting = true;
  SetChatChannel(CCSide);
  EXPECT_EQ(Frame(), std::vector<std::string>{"row"});
}

// ---- script rows ----

TEST_F(ChatTest, ScriptRowsAreUpperCased) {
  // Upper-casing works on characters and not on bytes: the two-byte \xC3\xA9 becomes \xC3\x89. The
  // sharp s has no single capital letter in common use and stays as it is. Only the text is
  // changed, not the sender.
  list.AddScriptRow(CCSide, RString("Papa Bear"), RString("h\xC3\xA9llo \xC3\x9F"), false, true);
  EXPECT_STREQ(list[0]._text.Data(), "H\xC3\x89LLO \xC3\x9F");
  EXPECT_STREQ(list[0]._from.Data(), "Papa Bear") << "the designation stays";
  // A message without a sender gives an empty designation, while its text is still upper-cased.
  list.AddScriptMessage(CCGroup, nullptr, RString("go"), false, true);
  EXPECT_STREQ(list[0]._text.Data(), "GO");
  EXPECT_STREQ(list[0]._from.Data(), "");
}

TEST(ChatVoiceChannels, VoiceChannelsMapToChatChannels) {
  // Each pair holds a voice channel and the chat channel it maps to. The numbers don't match, so a
  // voice channel must not be used directly as an index for chat colours.
  const int32_t cases[][2] = {{0, CCDirect}, {5, CCGlobal}, {1, CCSide}, {2, CCCommand}, {3, CCGroup}, {4, CCVehicle}};
  for (const auto &c : cases) EXPECT_EQ(VoiceChannelToChatChannel(c[0]), c[1]) << c[0];
  NetworkManager manager;
  // The starting value isn't a channel used here. Finding it unchanged shows that a failed query
  // leaves the caller's variable alone, so callers have to check the result before using it.
  int32_t channel = -7;
  EXPECT_FALSE(manager.GetPlayerVoiceChannel(3, channel)) << "nothing is known without a client";
  EXPECT_EQ(channel, -7);
}

} // namespace chattest
