// The marker (165), effects (166) and waypoint (80) messages: their
// formats in the table, the records sent and received through the wire
// encoding of a test endpoint, a peer's enumerations out of range, the
// nested effects, the check for a message of another class and the archive
// form.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "lib/AI/aiWaypointMessages.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Mission/markerMessages.hpp"
#include "lib/Mission/missionTemplate.hpp"
#include "lib/Network/networkMessageArchive.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Network/networkArchiveFixture.hpp"
#include "tests/lib/Network/networkCodecFixture.hpp"
#include "tests/support/debugCapture.hpp"

namespace missionmessagestest {

// Text config parsed by the fixture for each test. Tests refer to these classes by name: marker
// type "Flag", colour "Default", brush "Border". Solid and Border differ in drawBorder, so a
// marker with the Border brush shows whether that flag was reloaded from the config.
constexpr char MarkerConfig[] = R"(
class CfgMarkers {
  class Flag { icon = "\data\flag.paa"; size = 32; color[] = {1, 0, 0, 1}; };
};
class CfgMarkerColors {
  class Default { color[] = {0, 1, 0, 1}; };
};
class CfgMarkerBrushes {
  class Solid { drawBorder = 0; texture = ""; };
  class Border { drawBorder = 1; texture = "\data\border.paa"; };
};
)";

// An endpoint that records the types of the messages it makes.
class MakingEndpoint : public codectest::CodecEndpoint {
public:
  // Notes the type first and then lets the base class build the message, so a request is recorded
  // whatever the base returns. The tests hand this endpoint to a transfer context as its
  // component, which is how messages made during a transfer reach this list.
  std::unique_ptr<NetworkMessage> CreateMessage(int32_t type) const override {
    made.push_back(type);
    return CodecEndpoint::CreateMessage(type);
  }
  // Mutable because CreateMessage is const. Nothing in the fixture empties it, so a test that
  // compares the whole list has to do so before later steps can add to it.
  mutable std::vector<int32_t> made;
};

class MissionMessagesTest : public ::testing::Test {
protected:
  // Members are constructed before this body runs, so world is complete when GWorld gets its
  // address. The former pointer is kept for the destructor. The config is cleared first so that
  // entries left by an earlier test cannot mix with the marker classes.
  MissionMessagesTest() : _previousWorld(GWorld) {
    GWorld = &world;
    Pars().Clear();
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a constructor.
    EXPECT_EQ(Pars().ParseText(MarkerConfig, std::strlen(MarkerConfig), "config.cpp"), LSOK);
  }
  // The body runs before the members are destroyed, so GWorld stops pointing at world while world
  // still exists.
  ~MissionMessagesTest() override {
    Pars().Clear();
    GWorld = _previousWorld;
  }

  // The record's message of the type as it is sent.
  template <class Record>
  std::unique_ptr<NetworkMessage> Sent(int32_t type, Record &record) {
    // The helper returns a value, so it can only use the non-fatal EXPECT checks; the ASSERT
    // macros need a void function. The caller owns the returned message.
    std::unique_ptr<NetworkMessage> message = CreateNetworkMessage(type);
    EXPECT_NE(message, nullptr);
    // The last argument chooses the direction of TransferMsg: true here fills the message from the
    // record, false in Receive fills the record from the message.
    NetworkMessageContext context(message.get(), GetNetworkMessageFormat(type), NMCCreate, true);
    // Gives the transfer the endpoint that makes nested messages; a waypoint asks it for its
    // effects message.
    context.SetComponent(&endpoint);
    EXPECT_EQ(record.TransferMsg(context), TMOK);
    return message;
  }
  // The message through the wire: encoded by the endpoint, decoded anew.
  std::unique_ptr<NetworkMessage> OverTheWire(int32_t type, NetworkMessage &message) {
    // Emptied first so that sent[0] below is the encoding of this message and not of an earlier
    // one.
    endpoint.sent.clear();
    EXPECT_EQ(endpoint.EncodeMessage(0, message, type, 0), 1);
    // Null tells the caller that nothing was sent. Callers check for it with ASSERT, or with a
    // dynamic_cast, which turns null into null.
    if (endpoint.sent.empty()) return nullptr;
    codectest::CodecReceived received = codectest::CodecDecode(endpoint, endpoint.sent[0].bytes);
    EXPECT_TRUE(received.decoded);
    // The explicit move is needed: a member of a local object is not moved implicitly on return,
    // and a unique_ptr cannot be copied.
    return std::move(received.message);
  }
  template <class Record>
  int32_t Receive(int32_t type, NetworkMessage &message, Record &record) {
    // Runs the same TransferMsg as Sent in the other direction. The result is returned unchecked,
    // and the record is the caller's, so a test can preset its members and see which of them
    // survive.
    NetworkMessageContext context(&message, GetNetworkMessageFormat(type), NMCCreate, false);
    context.SetComponent(&endpoint);
    return record.TransferMsg(context);
  }

  World world;
  MakingEndpoint endpoint;
  testsupport::DebugCapture log;

private:
  World *_previousWorld;
};

// ---- formats ----

struct FormatRow {
  // One expected format item. Its place in the list is the expected index in the format, so
  // swapping two rows is a different expectation.
  const char *name;
  NetworkDataType type;
  NetworkCompressionType compression;
};

// Walks each format beside its expected list and compares names, types and compressions by index.
// The defaults that other tests rely on are then read by fixed index, so inserting an item means
// updating those indexes as well as the list.
TEST_F(MissionMessagesTest, FormatsHoldTheItemsInOrderWithoutErrorWeights) {
  const struct {
    int32_t type;
    std::vector<FormatRow> items;
  } formats[] = {
      {NMTMarker,
       {{"position", NDTVector, NCTNone}, {"name", NDTString, NCTNone}, {"text", NDTString, NCTNone},
        {"markerType", NDTInteger, NCTSmallUnsigned}, {"type", NDTString, NCTNone},
        {"colorName", NDTString, NCTNone}, {"alpha", NDTFloat, NCTFloat0To1}, {"fillName", NDTString, NCTNone},
        {"a", NDTFloat, NCTNone}, {"b", NDTFloat, NCTNone}, {"angle", NDTFloat, NCTNone},
        {"drawBorder", NDTBool, NCTNone}}},
      {NMTEffects,
       {{"condition", NDTString, NCTNone}, {"sound", NDTString, NCTNone}, {"voice", NDTString, NCTNone},
        {"soundEnv", NDTString, NCTNone}, {"soundDet", NDTString, NCTNone}, {"track", NDTString, NCTNone},
        {"titleType", NDTInteger, NCTSmallUnsigned}, {"titleEffect", NDTInteger, NCTSmallUnsigned},
        {"title", NDTString, NCTNone}}},
      {NMTWaypoint,
       {{"position", NDTVector, NCTNone}, {"placement", NDTFloat, NCTNone},
        {"completitionRadius", NDTFloat, NCTNone}, {"id", NDTInteger, NCTDefault},
        {"idObject", NDTInteger, NCTDefault}, {"housePos", NDTInteger, NCTDefault},
        {"type", NDTInteger, NCTSmallUnsigned}, {"combatMode", NDTInteger, NCTDefault},
        {"formation", NDTInteger, NCTDefault}, {"speed", NDTInteger, NCTSmallUnsigned},
        {"combat", NDTInteger, NCTSmallUnsigned}, {"timeoutMin", NDTFloat, NCTNone},
        {"timeoutMid", NDTFloat, NCTNone}, {"timeoutMax", NDTFloat, NCTNone}, {"description", NDTString, NCTNone},
        {"expCond", NDTString, NCTNone}, {"expActiv", NDTString, NCTNone}, {"script", NDTString, NCTNone},
        {"showWP", NDTInteger, NCTSmallUnsigned}, {"synchronizations", NDTIntArray, NCTSmallUnsigned},
        {"effects", NDTObject, NCTNone}}},
  };
  for (const auto &f : formats) {
    SCOPED_TRACE(f.type);
    const NetworkMessageFormat *format = GetNetworkMessageFormat(f.type);
    ASSERT_NE(format, nullptr);
    // Fatal, because the loop indexes both lists with the same i; going on with unequal sizes
    // could read past the end of the expected items.
    ASSERT_EQ(format->Size(), int(f.items.size()));
    for (int i = 0; i < format->Size(); ++i) {
      const NetworkFormatItem &item = (*format)[i];
      EXPECT_STREQ(item.name.Data(), f.items[i].name);
      EXPECT_EQ(item.type, f.items[i].type) << f.items[i].name;
      EXPECT_EQ(item.compression, f.items[i].compression) << f.items[i].name;
      EXPECT_EQ(item.errorType, NetworkErrorType::None);
      EXPECT_EQ(item.errorCoef, 0.0f);
      EXPECT_TRUE(item.IsBound()) << f.items[i].name;
    }
    const std::unique_ptr<NetworkMessage> message = CreateNetworkMessage(f.type);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->GetNMType(), f.type);
    // Of the three types only the marker answers false. The archive test below shows the effect:
    // saving a marker logs an error, while effects and waypoints are written.
    EXPECT_EQ(message->CanBeSaved(), f.type != NMTMarker);
  }
  const NetworkMessageFormat &marker = *GetNetworkMessageFormat(NMTMarker);
  // Items 5, 6 and 7 are colorName, alpha and fillName. std::get throws if the default holds
  // another type, so these lines check the type of the default as well as its value.
  EXPECT_STREQ(std::get<RString>(marker[5].defaultValue).Data(), "Default");
  EXPECT_EQ(std::get<float>(marker[6].defaultValue), 1.0f);
  EXPECT_STREQ(std::get<RString>(marker[7].defaultValue).Data(), "Solid");
  const NetworkMessageFormat &waypoint = *GetNetworkMessageFormat(NMTWaypoint);
  // Items 20, 6 and 18 are effects, type and showWP. The two defaults of 1 are the values that the
  // out-of-range test expects for a type of 40 and a showWP of 9.
  EXPECT_EQ(waypoint[20].nestedType, NMTEffects);
  EXPECT_EQ(std::get<int32_t>(waypoint[6].defaultValue), 1);
  EXPECT_EQ(std::get<int32_t>(waypoint[18].defaultValue), 1);
}

// ---- round trips ----

TEST_F(MissionMessagesTest, MarkerRoundTripsAndTheReceiverRefreshesItsDrawingData) {
  // Sends a filled marker, decodes it and receives it into a default one. The first checks cover
  // values carried by the message, the later ones drawing data such as the icon and size, which
  // have no item in the format and must be worked out by the receiver.
  MissionMarker marker;
  marker.position = Vector3P(100, 0, 200);
  marker.name = "m1";
  marker.text = "Camp";
  marker.markerType = MissionMarker::Icon;
  marker.type = "Flag";
  marker.colorName = "Default";
  marker.alpha = 0.6f;
  marker.fillName = "Border";
  marker.a = 2;
  marker.b = 3;
  marker.angle = 45;
  // Contradicts the Border brush on purpose: the config has drawBorder = 1 there, so the true
  // expected at the end can only appear if the receiver reloads the brush after taking the sent
  // flag.
  marker.drawBorder = false;
  std::unique_ptr<NetworkMessage> sent = Sent(NMTMarker, marker);
  std::unique_ptr<NetworkMessage> wire = OverTheWire(NMTMarker, *sent);
  ASSERT_NE(wire, nullptr);

  MissionMarker received;
  ASSERT_EQ(Receive(NMTMarker, *wire, received), TMOK);
  EXPECT_EQ(received.position, marker.position);
  EXPECT_STREQ(received.name.Data(), "m1");
  EXPECT_STREQ(received.text.Data(), "Camp");
  EXPECT_EQ(received.markerType, MissionMarker::Icon);
  EXPECT_STREQ(received.type.Data(), "Flag");
  EXPECT_STREQ(received.colorName.Data(), "Default");
  // Alpha is the one marker float sent with NCTFloat0To1, so it is allowed an error of one part in
  // 255, about 0.004. The uncompressed floats below are compared exactly.
  EXPECT_NEAR(received.alpha, 0.6f, 1.0f / 255);
  EXPECT_STREQ(received.fillName.Data(), "Border");
  EXPECT_EQ(received.a, 2.0f);
  EXPECT_EQ(received.b, 3.0f);
  EXPECT_EQ(received.angle, 45.0f);
  // The refresh: the icon class's colour, icon, size and shadow, the
  // brush's border.
  MissionMarker local = marker;
  // The expected drawing data comes from running the three loads by hand on a copy of the sent
  // marker, so the colour and icon path need not be written out here.
  local.LoadIcon();
  local.LoadColor();
  local.LoadBrush();
  EXPECT_TRUE(received.color == local.color);
  // Keeps the comparison above from passing emptily: a receiver that loaded nothing would still
  // have the colour of a default marker.
  EXPECT_FALSE(received.color == MissionMarker().color);
  EXPECT_STREQ(received.icon.Data(), local.icon.Data());
  EXPECT_FALSE(received.icon.IsEmpty());
  EXPECT_EQ(received.size, 32.0f);
  // The Flag class has no shadow entry, so true is the expected result when the entry is absent.
  EXPECT_TRUE(received.shadow);
  EXPECT_TRUE(received.drawBorder);
}

TEST_F(MissionMessagesTest, DefaultWaypointCarriesEmptySynchronizationsAndNestedEffects) {
  WaypointInfo waypoint;
  std::unique_ptr<NetworkMessage> sent = Sent(NMTWaypoint, waypoint);
  // The waypoint message itself comes from CreateNetworkMessage, so the endpoint sees just the
  // nested effects. The list is checked before the message goes over the wire, where decoding may
  // ask for more messages.
  EXPECT_EQ(endpoint.made, (std::vector<int32_t>{NMTEffects}));
  std::unique_ptr<NetworkMessage> wire = OverTheWire(NMTWaypoint, *sent);
  // A dynamic_cast of null gives null, so the check below covers both a failed wire trip and a
  // message of the wrong class.
  auto *message = dynamic_cast<NetworkMessageWaypoint *>(wire.get());
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->synchronizations.Size(), 0);
  EXPECT_EQ(message->effects.type, NMTEffects);
  auto *effects = dynamic_cast<NetworkMessageEffects *>(message->effects.message.get());
  ASSERT_NE(effects, nullptr);
  // The effects were left at their defaults, so this text shows that the nested body was carried
  // too, and not just its type.
  EXPECT_STREQ(effects->sound.Data(), "$NONE$");
}

TEST_F(MissionMessagesTest, WaypointArrivesWithItsEffectsCompiledAndKeepsItsStaticId) {
  WaypointInfo waypoint;
  waypoint.synchronizations.Add(3);
  waypoint.synchronizations.Add(9);
  waypoint.expCond = "x > 1";
  waypoint.type = WaypointInfo::TypeHold;
  // The format has no item for idStatic. The sender has 5 and the receiver 17, and the receiver
  // must still have 17 after the transfer.
  waypoint.idStatic = 5;
  waypoint.effects.sound = "s1";
  waypoint.effects.title = "t";
  std::unique_ptr<NetworkMessage> sent = Sent(NMTWaypoint, waypoint);
  std::unique_ptr<NetworkMessage> wire = OverTheWire(NMTWaypoint, *sent);
  ASSERT_NE(wire, nullptr);

  WaypointInfo received;
  received.idStatic = 17;
  ASSERT_EQ(Receive(NMTWaypoint, *wire, received), TMOK);
  ASSERT_EQ(received.synchronizations.Size(), 2);
  EXPECT_EQ(received.synchronizations[0], 3);
  EXPECT_EQ(received.synchronizations[1], 9);
  EXPECT_STREQ(received.expCond.Data(), "x > 1");
  EXPECT_EQ(received.type, int32_t(WaypointInfo::TypeHold));
  EXPECT_STREQ(received.effects.sound.Data(), "s1");
  EXPECT_STREQ(received.effects.title.Data(), "t");
  // Only the text of the condition is in the format, so a filled compiledCond means the receiver
  // compiled "x > 1" itself.
  EXPECT_GT(received.compiledCond.Size(), 0);
  EXPECT_EQ(received.idStatic, 17);
}

TEST_F(MissionMessagesTest, ReceivedWaypointWithoutEffectsKeepsItsOwn) {
  std::unique_ptr<NetworkMessage> message = CreateNetworkMessage(NMTWaypoint);
  ASSERT_NE(message, nullptr);
  // States the precondition: a waypoint message made directly, without Sent, has no nested
  // message. The cast to a reference throws if the class is wrong.
  ASSERT_EQ(dynamic_cast<NetworkMessageWaypoint &>(*message).effects.message, nullptr);
  WaypointInfo received;
  // Neither value is a default the test relies on; they are marks that would be lost if the
  // receiver reset its effects when none arrive.
  received.effects.sound = "keep";
  received.effects.titleType = ArcadeEffects::TitleText;
  EXPECT_EQ(Receive(NMTWaypoint, *message, received), TMOK);
  EXPECT_STREQ(received.effects.sound.Data(), "keep");
  EXPECT_EQ(received.effects.titleType, ArcadeEffects::TitleText);
}

// ---- a peer's enumerations ----

TEST_F(MissionMessagesTest, EnumerationsOutOfRangeTakeTheItemsDefaults) {
  // Each row puts a raw value on the wire and names the value the receiver must end with. The two
  // titleEffect rows mark the upper bound: 8 is kept and 9 becomes 0. A combatMode of 3 is kept,
  // while -5 becomes the default -1.
  const struct {
    int32_t type;
    const char *item;
    int32_t wire;
    int32_t expected;
  } cases[] = {
      {NMTMarker, "markerType", 7, 0},    {NMTWaypoint, "type", 40, 1},       {NMTWaypoint, "showWP", 9, 1},
      {NMTWaypoint, "combatMode", -5, -1}, {NMTWaypoint, "formation", 12, -1}, {NMTWaypoint, "speed", 4, 0},
      {NMTWaypoint, "combat", 6, 0},       {NMTEffects, "titleType", 4, 0},    {NMTEffects, "titleEffect", 8, 8},
      {NMTEffects, "titleEffect", 9, 0},   {NMTWaypoint, "combatMode", 3, 3},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.item << " " << c.wire);
    MissionMarker marker;
    WaypointInfo waypoint;
    ArcadeEffects effects;
    std::unique_ptr<NetworkMessage> sent = c.type == NMTMarker    ? Sent(c.type, marker)
                                           : c.type == NMTWaypoint ? Sent(c.type, waypoint)
                                                                   : Sent(c.type, effects);
    // The bad value is written into the finished message through the format's own member access,
    // so the sending record stays valid and only the receiving side meets it. The item name must
    // exist in the format and belong to an int32_t member.
    const NetworkMessageFormat &format = *GetNetworkMessageFormat(c.type);
    *static_cast<int32_t *>(format[format.FindItem(c.item)].member(*sent)) = c.wire;
    std::unique_ptr<NetworkMessage> wire = OverTheWire(c.type, *sent);
    ASSERT_NE(wire, nullptr);
    MissionMarker markerIn;
    WaypointInfo waypointIn;
    ArcadeEffects effectsIn;
    // Reads the member under test once the transfer is done. The lambdas refer to the received
    // records, which outlive the branches, but copy item and kind, which are local to their branch
    // and gone by the time member() is called.
    std::function<int32_t()> member;
    int32_t result = -1;
    if (c.type == NMTMarker) {
      result = Receive(c.type, *wire, markerIn);
      member = [&] { return markerIn.markerType; };
    } else if (c.type == NMTWaypoint) {
      result = Receive(c.type, *wire, waypointIn);
      const std::string item = c.item;
      member = [&, item] {
        return item == "type"         ? waypointIn.type
               : item == "showWP"     ? waypointIn.showWP
               : item == "combatMode" ? waypointIn.combatMode
               : item == "formation"  ? waypointIn.formation
               : item == "speed"      ? waypointIn.speed
                                      : waypointIn.combat;
      };
    } else {
      result = Receive(c.type, *wire, effectsIn);
      const bool kind = std::strcmp(c.item, "titleType") == 0;
      member = [&, kind] { return kind ? effectsIn.titleType : effectsIn.titleEffect; };
    }
    EXPECT_EQ(result, TMOK);
    EXPECT_EQ(member(), c.expected);
  }
}

// ---- a message of another class ----

TEST_F(MissionMessagesTest, TransferOfAnotherClassIsReportedAndChangesNothing) {
  std::unique_ptr<NetworkMessage> effects = CreateNetworkMessage(NMTEffects);
  std::unique_ptr<NetworkMessage> marker = CreateNetworkMessage(NMTMarker);
  // Checks the result and the logged assertion, then empties the log so that the next refusal
  // cannot be satisfied by this one's text. The expression is matched as written in the source, so
  // rewording the cast in a TransferMsg or renaming its ctx parameter changes what must be given
  // here.
  const auto expectRefused = [&](int32_t result, const char *expression) {
    EXPECT_EQ(result, TMBadMessage);
    EXPECT_TRUE(log.Has(std::string("Assertion failed '") + expression + "'")) << log.Text();
    log.Clear();
  };
  MissionMarker m;
  m.name = "kept";
  NetworkMessageContext onEffects(effects.get(), GetNetworkMessageFormat(NMTEffects), NMCCreate, false);
  expectRefused(m.TransferMsg(onEffects), "dynamic_cast<NetworkMessageMarker *>(ctx.GetNetworkMessage())");
  EXPECT_STREQ(m.name.Data(), "kept");

  ArcadeEffects e;
  e.sound = "kept";
  NetworkMessageContext onMarker(marker.get(), GetNetworkMessageFormat(NMTMarker), NMCCreate, false);
  expectRefused(e.TransferMsg(onMarker), "dynamic_cast<NetworkMessageEffects *>(ctx.GetNetworkMessage())");
  EXPECT_STREQ(e.sound.Data(), "kept");

  WaypointInfo w;
  w.description = "kept";
  // The marker context serves a second time, since a marker is a foreign class to the waypoint
  // too.
  expectRefused(w.TransferMsg(onMarker), "dynamic_cast<NetworkMessageWaypoint *>(ctx.GetNetworkMessage())");
  EXPECT_STREQ(w.description.Data(), "kept");
}

// ---- archive form ----

std::string Squeezed(const std::string &text) {
  // Removes whitespace everywhere, even inside quoted values, so that checks do not depend on the
  // archive's layout. "class Message {" becomes "classMessage{", which is why the searched texts
  // run words together.
  std::string out;
  for (char c : text)
    if (c != ' ' && c != '\r' && c != '\n' && c != '\t') out += c;
  return out;
}

TEST_F(MissionMessagesTest, MarkerIsNotSavedEffectsAndWaypointAre) {
  // The pointer is released so that the unique_ptr gives up ownership before Ref takes the
  // message; otherwise both would delete it.
  Ref<NetworkMessage> marker(CreateNetworkMessage(NMTMarker).release());
  (void)archivetest::SaveMessageText(marker);
  EXPECT_TRUE(log.Has(NetworkMessageNotSerializable)) << log.Text();
  log.Clear();

  Ref<NetworkMessage> effects(CreateNetworkMessage(NMTEffects).release());
  const std::string effectsText = Squeezed(archivetest::SaveMessageText(effects));
  const std::string head = "classMessage{type=166;classMsgBody{";
  const size_t body = effectsText.find(head);
  ASSERT_NE(body, std::string::npos) << effectsText;
  // Counts the semicolons between the opening of the body and its first closing brace: "a=1;b=2;}"
  // would give 2. This holds only while no value contains a semicolon or a brace. The 9 expected
  // is the number of items in the effects format.
  const size_t from = body + head.size(), end = effectsText.find('}', from);
  size_t entries = 0;
  for (size_t at = effectsText.find(';', from); at < end; at = effectsText.find(';', at + 1)) ++entries;
  EXPECT_EQ(entries, 9u) << effectsText;
  EXPECT_FALSE(log.Has(NetworkMessageNotSerializable));

  WaypointInfo waypoint;
  waypoint.position = Vector3P(1, 2, 3);
  waypoint.type = WaypointInfo::TypeGuard;
  waypoint.synchronizations.Add(4);
  waypoint.effects.title = "t";
  std::unique_ptr<NetworkMessage> sent = Sent(NMTWaypoint, waypoint);
  Ref<NetworkMessage> saved(sent.release());
  const std::string text = archivetest::SaveMessageText(saved);
  // The nested effects are saved as a class of their own inside the waypoint's body, with their
  // type number, in the same form as a top-level message.
  EXPECT_NE(Squeezed(text).find("classeffects{type=166;classMsgBody{"), std::string::npos) << text;

  // A bad entry inside the body is passed over.
  std::string edited = text;
  // Checked first because replace throws when find returns npos. The search runs on the unsqueezed
  // text, so it needs the entry written without spaces.
  ASSERT_NE(edited.find("placement=0;"), std::string::npos) << text;
  // 12 is the length of "placement=0;". The name stays but now belongs to a class instead of a
  // value, so the loader finds an entry of the wrong kind.
  edited.replace(edited.find("placement=0;"), 12, "class placement{};");
  // Both forms must pass the same checks, so the spoilt entry may neither fail the load nor
  // disturb the items around it, including the array and the nested effects.
  for (const std::string &form : {text, edited}) {
    Ref<NetworkMessage> loaded;
    ASSERT_EQ(archivetest::LoadMessageText(form, loaded), LSOK) << form;
    WaypointInfo back;
    ASSERT_EQ(Receive(NMTWaypoint, *loaded, back), TMOK);
    EXPECT_EQ(back.position, Vector3P(1, 2, 3));
    EXPECT_EQ(back.type, int32_t(WaypointInfo::TypeGuard));
    ASSERT_EQ(back.synchronizations.Size(), 1);
    EXPECT_EQ(back.synchronizations[0], 4);
    EXPECT_STREQ(back.effects.title.Data(), "t");
  }
}

} // namespace missionmessagestest
