// The session and player messages: their formats against the item lists,
// the defaults and bytes on the wire, round trips of every message object,
// the identity's two forms, the role, the client's camera reports, the
// update errors and the check of the data class.
#include <gtest/gtest.h>

#include <cfloat>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "lib/Network/networkManager.hpp"
#include "lib/Network/playerRole.hpp"
#include "lib/Network/sessionMessages.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Scene/camera.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Network/networkTransferFixture.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"
#include "tests/support/debugCapture.hpp"

namespace {

using codectest::Bytes;

// An endpoint with the table's formats and data classes for every code.
class SessionEndpoint : public transfertest::TransferEndpoint {
public:
  // Both overrides forward to NetworkComponent by name, past whatever TransferEndpoint answers, so
  // encoding and decoding here run on the real tables.
  const NetworkMessageFormat *GetFormat(int32_t type) const override { return NetworkComponent::GetFormat(type); }
  std::unique_ptr<NetworkMessage> CreateMessage(int32_t type) const override {
    return NetworkComponent::CreateMessage(type);
  }
};

// The value that stands for no position. It is compared with == throughout, so it has to survive
// copying and the wire bit for bit.
const Vector3P SessNoPosition(-FLT_MAX, -FLT_MAX, -FLT_MAX);

// Transfers the object into a new data object of the type (or the given
// one) in the direction and class given.
int32_t SessTransfer(NetworkSimpleObject &object, NetworkMessage &data, int32_t type, NetworkMessageClass cls,
                     bool sending, NetworkComponent *endpoint = nullptr) {
  // The context ties together the data object, the format of its type, the class and the
  // direction. The object reads or writes the data object through it, so type and data must belong
  // together unless a test wants the mismatch.
  NetworkMessageContext context(&data, GetNetworkMessageFormat(type), cls, sending);
  context.SetComponent(endpoint);
  return object.TransferMsg(context);
}

// Encodes the data object with the table's format and decodes the bytes
// into a fresh data object.
std::unique_ptr<NetworkMessage> SessWire(SessionEndpoint &endpoint, NetworkMessage &data, int32_t type,
                                         Bytes *bytes = nullptr) {
  // Cleared first, so that sent.back() below can only be a message of this call.
  endpoint.sent.clear();
  // A failed expectation here does not stop the function; the check for an empty list after it
  // keeps back() from being called on nothing.
  EXPECT_GE(endpoint.EncodeMessage(3, data, type, 0), 0);
  if (endpoint.sent.empty()) return nullptr;
  // The bytes handed out are the whole encoded message with its header, not just the items.
  if (bytes) *bytes = endpoint.sent.back().bytes;
  codectest::CodecReceived received = codectest::CodecDecode(endpoint, endpoint.sent.back().bytes);
  EXPECT_TRUE(received.decoded);
  // A member of a local is not moved implicitly on return, and a unique_ptr cannot be copied, so
  // the move must be spelled out.
  return std::move(received.message);
}

// ---- formats ----

// Whether two defaults are equal: the plain values by value, the arrays as
// empty ones (the lists' arrays are all empty); other kinds the lists do
// not use.
bool SessSameDefault(const NetworkValue &a, const NetworkValue &b) {
  // This must come first: std::get on b below throws if b holds another alternative than a.
  if (a.index() != b.index()) return false;
  if (const auto *x = std::get_if<int32_t>(&a)) return *x == std::get<int32_t>(b);
  if (const auto *x = std::get_if<int64_t>(&a)) return *x == std::get<int64_t>(b);
  if (const auto *x = std::get_if<float>(&a)) return *x == std::get<float>(b);
  if (const auto *x = std::get_if<bool>(&a)) return *x == std::get<bool>(b);
  // Strings are compared by content, since two equal strings may lie at different addresses.
  if (const auto *x = std::get_if<RString>(&a)) return std::string(x->Data()) == std::get<RString>(b).Data();
  if (const auto *x = std::get_if<Vector3P>(&a)) return *x == std::get<Vector3P>(b);
  if (const auto *x = std::get_if<AutoArray<int>>(&a)) return x->Size() == 0 && std::get<AutoArray<int>>(b).Size() == 0;
  // A kind not handled above counts as different even when the values are equal. A list that
  // starts to use a new kind of default therefore fails the format test until a branch is added
  // here.
  return false;
}

// One expected row: the message type, the class its format must be registered under, the items in
// wire order, and the same items' names written out as one string. The string is a second,
// independent record of names and order, so a change made in an item list alone still fails.
struct SessFormatCase {
  int32_t type;
  int32_t formatClass;
  std::vector<SessionMessageItem> items;
  const char *names;
};

// Builds the expected rows. Types that extend the network object's data are listed with that
// part's items in front of their own; the others stand on their own list.
std::vector<SessFormatCase> SessFormatCases() {
  // The object part's items as its own format gives them (kept: the rows
  // point at its names).
  static const NetworkMessageFormat part = [] {
    NetworkMessageFormat format;
    // Fills a local format directly, without going through the table of message types that the
    // test is checking.
    NetworkMessageNetworkObject::CreateFormat(format);
    return format;
  }();
  std::vector<SessionMessageItem> objectPart;
  // The rows keep plain pointers to the names held by the static format. With a local format those
  // pointers would dangle once the function returns.
  for (int i = 0; i < part.Size(); ++i)
    objectPart.push_back({part[i].name.Data(), part[i].type, part[i].compression, part[i].defaultValue,
                          part[i].errorType, part[i].errorCoef});
  // Puts the object part before the type's own items. For NMTUpdateClientInfo that gives
  // objectCreator, objectId, objectPosition and guaranteed, then cameraPosition. The part is
  // copied on every call, so one row's additions do not show up in the next.
  const auto after = [&](std::vector<SessionMessageItem> own) {
    std::vector<SessionMessageItem> all = objectPart;
    all.insert(all.end(), own.begin(), own.end());
    return all;
  };
  // The names are separated by single spaces with none at the ends, which is how the test joins
  // them. NMTMessages has no items and so an empty string.
  return {
      {NMTPlayer, NMCCreate, NetworkMessagePlayer::Items(), "player name server vonDisabled vonCodecQuality battlEye"},
      {NMTMessages, NMCCreate, NetworkMessageMessages::Items(), ""},
      {NMTServerState, NMCCreate, NetworkMessageServerState::Items(), "serverState"},
      {NMTClientState, NMCCreate, NetworkMessageClientState::Items(), "clientState"},
      {NMTPlayerClientState, NMCCreate, NetworkMessagePlayerClientState::Items(), "dpnid clientState"},
      {NMTLogin, NMCCreate, NetworkMessageLogin::Items(),
       "dpnid playerid inaddr id name face glasses speaker pitch squad fullname email icq remark filesCount "
       "clientState version"},
      {NMTLogout, NMCCreate, NetworkMessageLogout::Items(), "dpnid"},
      {NMTPlayerRole, NMCCreate, NetworkMessagePlayerRole::Items(),
       "index side group unit vehicle turret leader player flags description unitName lifeState"},
      {NMTSelectPlayer, NMCCreate, NetworkMessageSelectPlayer::Items(), "player creator id position respawn"},
      {NMTPlayerUpdate, NMCUpdatePosition, NetworkMessagePlayerUpdate::Items(),
       "dpnid minPing avgPing maxPing minBandwidth avgBandwidth maxBandwidth desync rights"},
      {NMTUpdateClientInfo, NMCUpdateGeneric, after(NetworkMessageUpdateClientInfo::Items()),
       "objectCreator objectId objectPosition guaranteed cameraPosition"},
      {NMTMissionParams, NMCCreate, NetworkMessageMissionParams::Items(), "param1 param2 updateOnly"},
      {NMTCleanupPlayer, NMCCreate, NetworkMessageCleanupPlayer::Items(), "dpnid creator id"},
      {NMTServerTimeout, NMCCreate, NetworkMessageServerTimeout::Items(), "timeout"},
      {NMTDisconnect, NMCCreate, NetworkMessageDisconnect::Items(), "message"},
      {NMTMissionStats, NMCCreate, NetworkMessageMissionStats::Items(), "toCreate toUpdate"},
      {NMTPlayerRoleUpdate, NMCCreate, NetworkMessagePlayerRoleUpdate::Items(), "index player lifeState"},
      {NMTLocPlayerInfo, NMCCreate, NetworkMessageLocPlayerInfo::Items(), "xuid xuidFlags signedToLive"},
      {NMTLocPlayerInfoList, NMCCreate, NetworkMessageLocPlayerInfoList::Items(), "localPlayerInfoList"},
      {NMTUpdateClientInfoDpid, NMCUpdatePosition, after(NetworkMessageUpdateClientInfoDpid::Items()),
       "objectCreator objectId objectPosition guaranteed cameraPosition dpnid"},
      {NMTServerTime, NMCCreate, NetworkMessageServerTime::Items(), "time endTime"},
  };
}

TEST(SessionMessagesTest, FormatsHoldTheItemListsInOrderAllBound) {
  const std::vector<SessFormatCase> cases = SessFormatCases();
  // Pins the number of rows, so a row that is dropped or added has to be acknowledged here.
  ASSERT_EQ(cases.size(), 21u);
  for (const SessFormatCase &c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(GetNetworkMessageTypeInfo(c.type).formatClass, c.formatClass);
    // Has to hold before the format pointer is dereferenced on the next line.
    ASSERT_TRUE(HasNetworkMessageClass(c.type));
    const NetworkMessageFormat &format = *GetNetworkMessageFormat(c.type);
    // An assertion rather than an expectation, because the loop indexes c.items by the format's
    // size and would run past its end if the two differed.
    ASSERT_EQ(format.Size(), int(c.items.size()));
    std::string names;
    for (int i = 0; i < format.Size(); ++i) {
      const NetworkFormatItem &item = format[i];
      const SessionMessageItem &want = c.items[i];
      SCOPED_TRACE(want.name);
      // The separator goes in front of all but the first name, so "dpnid" and "clientState" give
      // "dpnid clientState" with no leading space.
      names += (i ? " " : "") + std::string(item.name.Data());
      EXPECT_STREQ(item.name.Data(), want.name);
      EXPECT_EQ(item.type, want.type);
      EXPECT_EQ(item.compression, want.compression);
      // A list's default names the type of its nested messages.
      if (item.type == NDTObjectArray)
        EXPECT_EQ(item.nestedType, std::get<NetworkNestedMessage>(want.defaultValue).type);
      else
        EXPECT_TRUE(SessSameDefault(item.defaultValue, want.defaultValue));
      EXPECT_EQ(item.errorType, want.errorType);
      EXPECT_EQ(item.errorCoef, want.errorCoef);
      EXPECT_TRUE(item.IsBound());
    }
    EXPECT_EQ(names, c.names);
    // The update types' data objects leave their type to the sender.
    const bool update = c.type == NMTPlayerUpdate || c.type == NMTUpdateClientInfo || c.type == NMTUpdateClientInfoDpid;
    // A data object made for an update type answers -1, so code that sends one has to supply the
    // type itself; the other types answer their own code.
    EXPECT_EQ(CreateNetworkMessage(c.type)->GetNMType(), update ? -1 : c.type);
  }
  // The nested records of the list are LocPlayerInfo messages.
  EXPECT_EQ((*GetNetworkMessageFormat(NMTLocPlayerInfoList))[0].nestedType, NMTLocPlayerInfo);
  // The statistics weigh 0.1 (the float nearest to it) and 10.
  EXPECT_EQ((*GetNetworkMessageFormat(NMTPlayerUpdate))[1].errorCoef, 0.1f);
  EXPECT_EQ((*GetNetworkMessageFormat(NMTPlayerUpdate))[2].errorCoef, 10.0f);
}

// ---- defaults and bytes ----

TEST(SessionMessagesTest, AFreshDecodeOfTheDefaultsGivesTheTablesDefaults) {
  // The data objects in this test come from CreateNetworkMessage and are sent without being
  // changed. What is read after decoding is therefore the default of each item as it comes through
  // an encode and a decode.
  SessionEndpoint endpoint;
  const auto decoded = [&](int32_t type) {
    std::unique_ptr<NetworkMessage> fresh = CreateNetworkMessage(type);
    EXPECT_NE(fresh, nullptr);
    return SessWire(endpoint, *fresh, type);
  };
  {
    // The decoded message is kept in a local because u refers into it. The one-line checks further
    // down read a field from a temporary, which lives to the end of its full expression, so they
    // need no local.
    auto m = decoded(NMTPlayerUpdate);
    const auto &u = dynamic_cast<NetworkMessagePlayerUpdate &>(*m);
    // Comparing the six values as one vector shows all of them in a single failure message, in the
    // order minimum, average, maximum, first for ping and then for bandwidth.
    EXPECT_EQ(std::vector<int>({u.minPing, u.avgPing, u.maxPing, u.minBandwidth, u.avgBandwidth, u.maxBandwidth}),
              std::vector<int>({10, 100, 1000, 2, 14, 28}));
  }
  EXPECT_EQ(dynamic_cast<NetworkMessageLogin &>(*decoded(NMTLogin)).pitch, 1.0f);
  EXPECT_EQ(dynamic_cast<NetworkMessagePlayer &>(*decoded(NMTPlayer)).vonCodecQuality, 3);
  EXPECT_EQ(dynamic_cast<NetworkMessagePlayerRole &>(*decoded(NMTPlayerRole)).player, 1);
  EXPECT_EQ(dynamic_cast<NetworkMessagePlayerRoleUpdate &>(*decoded(NMTPlayerRoleUpdate)).player, 1);
  {
    auto m = decoded(NMTSelectPlayer);
    const auto &s = dynamic_cast<NetworkMessageSelectPlayer &>(*m);
    EXPECT_EQ(s.player, 1);
    // The default position is the no-position value, not the origin, so a message without a
    // position can be told from one at (0, 0, 0).
    EXPECT_EQ(s.position, SessNoPosition);
  }
  EXPECT_EQ(dynamic_cast<NetworkMessageUpdateClientInfo &>(*decoded(NMTUpdateClientInfo)).cameraPosition,
            SessNoPosition);
  {
    auto m = decoded(NMTMissionParams);
    const auto &p = dynamic_cast<NetworkMessageMissionParams &>(*m);
    EXPECT_EQ(p.param1, 0.0f);
    EXPECT_EQ(p.param2, 0.0f);
    EXPECT_FALSE(p.updateOnly);
  }
}

// Pins exact bytes, so that a change of an item's compression shows even if encoder and decoder
// still agree with each other, which the round trips below would not notice.
TEST(SessionMessagesTest, EncodingsCarryTheItemsCompressionsAsTheTablesSay) {
  SessionEndpoint endpoint;
  Bytes bytes;
  NetworkMessageServerTimeout timeout;
  timeout.timeout = -5;
  auto back = SessWire(endpoint, timeout, NMTServerTimeout, &bytes);
  // The whole message is compared here. The value takes a single byte: -5 arrives as 0x0B, which
  // is 11 = 2 * 5 + 1, where plain zigzag coding would give 9.
  EXPECT_EQ(bytes, (Bytes{0xB7, 0x01, 0, 0, 0, 0, 0x0B}));
  EXPECT_EQ(dynamic_cast<NetworkMessageServerTimeout &>(*back).timeout, -5);
  // The same object is sent again with 0. Only the last byte differs from the message before, so
  // that byte alone carries the timeout.
  timeout.timeout = 0;
  SessWire(endpoint, timeout, NMTServerTimeout, &bytes);
  EXPECT_EQ(bytes, (Bytes{0xB7, 0x01, 0, 0, 0, 0, 0x00}));

  NetworkMessageLogout logout;
  logout.dpnid = 2;
  SessWire(endpoint, logout, NMTLogout, &bytes);
  // Guards the iterator arithmetic: end() - 4 on a shorter vector is undefined. Only the tail is
  // compared, so this check does not depend on the header.
  ASSERT_GE(bytes.size(), 4u);
  // The dpnid goes out as four plain bytes, lowest first, even for a value as small as 2.
  EXPECT_EQ(Bytes(bytes.end() - 4, bytes.end()), (Bytes{0x02, 0, 0, 0}));

  NetworkMessageCleanupPlayer cleanup;
  cleanup.dpnid = 2, cleanup.creator = 300, cleanup.id = 7;
  SessWire(endpoint, cleanup, NMTCleanupPlayer, &bytes);
  ASSERT_GE(bytes.size(), 7u);
  // Four bytes for the dpnid, two for the creator and one for the id make the seven. The creator
  // shows the variable length form: 300 = 2 * 128 + 44, so the low seven bits 0x2C go first with
  // the top bit set, giving 0xAC, and 0x02 follows. The id 7 fits in one byte.
  EXPECT_EQ(Bytes(bytes.end() - 7, bytes.end()), (Bytes{0x02, 0, 0, 0, 0xAC, 0x02, 0x07}));

  NetworkMessageDisconnect disconnect;
  disconnect.message = RString("left");
  auto empty = CreateNetworkMessage(NMTDisconnect);
  dynamic_cast<NetworkMessageDisconnect &>(*empty).message = RString();
  // EXPECT_STREQ treats a null pointer and "" as different, so this also requires that an empty
  // message comes back as an empty string and not as null.
  EXPECT_STREQ(dynamic_cast<NetworkMessageDisconnect &>(*SessWire(endpoint, *empty, NMTDisconnect)).message.Data(),
               "");
}

// ---- round trips ----

// One message object filled with values that are no defaults, its type and
// class, and the comparison of the object that comes back with it.
struct SessRoundTrip {
  const char *what;
  int32_t type;
  NetworkMessageClass cls;
  // Factories rather than objects, so building the list creates no message objects and each use
  // gets a new one.
  std::function<std::unique_ptr<NetworkSimpleObject>()> filled;
  std::function<std::unique_ptr<NetworkSimpleObject>()> fresh;
  // The check also gets the sender's object as it stands after the transfer, because sending may
  // change the sender, as the row without a camera shows.
  std::function<void(NetworkSimpleObject &sent, NetworkSimpleObject &back)> same;
};

// Returns a factory for T. Without a fill the object stays as its constructor leaves it, which is
// what the receiving side needs in most rows. The fill is captured by copy, so the factory does
// not depend on the caller's temporary.
template <class T>
std::function<std::unique_ptr<NetworkSimpleObject>()> SessMake(std::function<void(T &)> fill = nullptr) {
  return [fill] {
    auto object = std::make_unique<T>();
    if (fill) fill(*object);
    return std::unique_ptr<NetworkSimpleObject>(std::move(object));
  };
}

// Adapts a check written for T to the base class signature. The casts are to references, so a row
// that pairs a check with the wrong object type throws std::bad_cast instead of comparing nothing.
// T has to be named at the call, since a lambda does not let it be deduced.
template <class T>
std::function<void(NetworkSimpleObject &, NetworkSimpleObject &)> SessSame(std::function<void(T &, T &)> same) {
  return [same](NetworkSimpleObject &a, NetworkSimpleObject &b) { same(dynamic_cast<T &>(a), dynamic_cast<T &>(b)); };
}

// The values sent differ from the receiver's defaults wherever an item is expected to arrive, so
// an item that is not transferred cannot pass by chance.
std::vector<SessRoundTrip> SessRoundTrips() {
  std::vector<SessRoundTrip> cases;
  cases.push_back({"Player", NMTPlayer, NMCCreate, SessMake<PlayerMessage>([](PlayerMessage &m) {
                     m.player = 9, m.name = RString("Alpha"), m.server = true, m.vonDisabled = true;
                     m.vonCodecQuality = 7, m.battlEye = true;
                   }),
                   SessMake<PlayerMessage>(), SessSame<PlayerMessage>([](PlayerMessage &a, PlayerMessage &b) {
                     EXPECT_EQ(b.player, a.player);
                     EXPECT_STREQ(b.name.Data(), a.name.Data());
                     EXPECT_TRUE(b.server && b.vonDisabled && b.battlEye);
                     EXPECT_EQ(b.vonCodecQuality, a.vonCodecQuality);
                   })});
// Takes the parentheses off a check. The check must be passed in parentheses so that its commas do
// not split it into several macro arguments; SESS_STRIP followed by (x; y) then expands to x; y.
#define SESS_STRIP(...) __VA_ARGS__
// Adds a row for a message sent with NMCCreate. Name gives both the trace label and, joined to
// NMT, the type constant. Fill and check are pasted into lambdas, so they have to use the names m,
// a and b; a fill with several assignments is one comma expression in parentheses.
#define SESS_SIMPLE(Name, Class, fill, check)                                                                    \
  cases.push_back({#Name, NMT##Name, NMCCreate, SessMake<Class>([](Class &m) { fill; }), SessMake<Class>(),       \
                   SessSame<Class>([](Class &a, Class &b) { SESS_STRIP check; })});
  // The macro brings its own semicolons, so neither the rows nor the last statement of a check
  // ends with one.
  SESS_SIMPLE(ServerState, ServerStateMessage, m.serverState = 7, (EXPECT_EQ(b.serverState, 7)))
  SESS_SIMPLE(ClientState, ClientStateMessage, m.clientState = 12, (EXPECT_EQ(b.clientState, 12)))
  SESS_SIMPLE(PlayerClientState, PlayerClientStateMessage, (m.dpnid = -4, m.clientState = 9),
              (EXPECT_EQ(b.dpnid, -4); EXPECT_EQ(b.clientState, 9)))
  SESS_SIMPLE(Logout, LogoutMessage, m.dpnid = 123456, (EXPECT_EQ(b.dpnid, 123456)))
  SESS_SIMPLE(MissionParams, MissionParamsMessage, (m.param1 = 1.5f, m.param2 = -2.25f, m.updateOnly = true),
              (EXPECT_EQ(b.param1, 1.5f); EXPECT_EQ(b.param2, -2.25f); EXPECT_TRUE(b.updateOnly)))
  SESS_SIMPLE(CleanupPlayer, CleanupPlayerMessage, (m.dpnid = 5, m.creator = 300, m.id = 70000),
              (EXPECT_EQ(b.dpnid, 5); EXPECT_EQ(b.creator, 300); EXPECT_EQ(b.id, 70000)))
  SESS_SIMPLE(ServerTimeout, ServerTimeoutMessage, m.timeout = -30, (EXPECT_EQ(b.timeout, -30)))
  SESS_SIMPLE(Disconnect, DisconnectMessage, m.message = RString("kicked"), (EXPECT_STREQ(b.message.Data(), "kicked")))
  SESS_SIMPLE(MissionStats, MissionStatsMessage, (m.toCreate = 40, m.toUpdate = 41),
              (EXPECT_EQ(b.toCreate, 40); EXPECT_EQ(b.toUpdate, 41)))
  SESS_SIMPLE(ServerTime, ServerTimeMessage, (m.time = -7, m.endTime = 900000),
              (EXPECT_EQ(b.time, -7); EXPECT_EQ(b.endTime, 900000)))
  SESS_SIMPLE(PlayerRoleUpdate, PlayerRoleUpdateMessage, (m.index = 3, m.player = 8, m.lifeState = 5),
              (EXPECT_EQ(b.index, 3); EXPECT_EQ(b.player, 8); EXPECT_EQ(b.lifeState, 5)))
  SESS_SIMPLE(SelectPlayer, SelectPlayerMessage,
              (m.player = 6, m.creator = 2, m.id = 99, m.position = Vector3P(1.5f, -2, 3), m.respawn = true),
              (EXPECT_EQ(b.player, 6); EXPECT_EQ(b.creator, 2); EXPECT_EQ(b.id, 99);
               EXPECT_EQ(b.position, Vector3P(1.5f, -2, 3)); EXPECT_TRUE(b.respawn)))
#undef SESS_SIMPLE
#undef SESS_STRIP
  cases.push_back({"counted PlayerRoleUpdate", NMTPlayerRoleUpdate, NMCCreate,
                   SessMake<PlayerRoleUpdate>([](PlayerRoleUpdate &m) { m.index = 4, m.player = 2, m.lifeState = 1; }),
                   SessMake<PlayerRoleUpdate>(), SessSame<PlayerRoleUpdate>([](PlayerRoleUpdate &a, PlayerRoleUpdate &b) {
                     // PlayerRoleUpdate is a class apart from PlayerRoleUpdateMessage in the rows
                     // above, yet both use the same message type, so each needs its own round
                     // trip.
                     EXPECT_EQ(b.index, 4); EXPECT_EQ(b.player, 2); EXPECT_EQ(b.lifeState, 1);
                   })});
  // Fills both halves of an identity, the login data and the statistics, and serves the two rows
  // that follow. Each row can then show that its own half arrived and that the other half kept the
  // receiver's defaults.
  const auto identity = [](PlayerIdentity &p) {
    p.player = 11, p.playerid = 12, p.inaddr = 0x7F000001, p.id = RString("4711"), p.name = RString("Bravo");
    p.face = RString("face3"), p.glasses = RString("round"), p.speaker = RString("voice2"), p.pitch = 0.9f;
    p.squadId = RString("http://squad.example/s.xml"), p.fullname = RString("B. Bravo");
    p.email = RString("b@example.org"), p.icq = RString("123"), p.remark = RString("hi"), p.filesCount = 3;
    p.clientState = 6, p.version = 162;
    p.minPing = 20, p.avgPing = 40, p.maxPing = 80, p.minBandwidth = 5, p.avgBandwidth = 15;
    p.maxBandwidth = 30, p.desync = 2, p.rights = 1;
  };
  cases.push_back({"Login", NMTLogin, NMCCreate, SessMake<PlayerIdentity>(identity), SessMake<PlayerIdentity>(),
                   SessSame<PlayerIdentity>([](PlayerIdentity &a, PlayerIdentity &b) {
                     // The address was set to 0x7F000001 on the sender but the receiver still has
                     // 0: the identity does not pass its inaddr on, although the login message has
                     // an item for it.
                     EXPECT_EQ(b.player, 11); EXPECT_EQ(b.playerid, 12); EXPECT_EQ(b.inaddr, 0);
                     // Walks the string members through member pointers, so one line compares each
                     // of the ten.
                     for (auto m : {&PlayerIdentity::id, &PlayerIdentity::name, &PlayerIdentity::face,
                                    &PlayerIdentity::glasses, &PlayerIdentity::speaker, &PlayerIdentity::squadId,
                                    &PlayerIdentity::fullname, &PlayerIdentity::email, &PlayerIdentity::icq,
                                    &PlayerIdentity::remark})
                       EXPECT_STREQ((b.*m).Data(), (a.*m).Data());
                     EXPECT_EQ(b.pitch, 0.9f); EXPECT_EQ(b.filesCount, 3); EXPECT_EQ(b.clientState, 6);
                     EXPECT_EQ(b.version, 162);
                     // The sender had 40. The receiver keeps its own default of 100, because a
                     // login carries no statistics.
                     EXPECT_EQ(b.avgPing, 100);
                   })});
  cases.push_back({"PlayerUpdate", NMTPlayerUpdate, NMCUpdatePosition, SessMake<PlayerIdentity>(identity),
                   SessMake<PlayerIdentity>(), SessSame<PlayerIdentity>([](PlayerIdentity &a, PlayerIdentity &b) {
                     EXPECT_EQ(std::vector<int>({b.minPing, b.avgPing, b.maxPing, b.minBandwidth, b.avgBandwidth,
                                                 b.maxBandwidth, b.desync, b.rights}),
                               std::vector<int>({20, 40, 80, 5, 15, 30, 2, 1}));
                     // The sender's player was 11. A statistics update does not carry it into the
                     // receiving identity, so the receiver must know by other means whose
                     // statistics these are.
                     EXPECT_EQ(b.player, 0);
                     EXPECT_STREQ(b.name.Data(), "");
                   })});
  cases.push_back({"PlayerRole", NMTPlayerRole, NMCCreate, SessMake<PlayerRole>([](PlayerRole &r) {
                     r.side = 2, r.groupIndex = 3, r.unitIndex = 4, r.vehicleType = RString("Truck");
                     r.turret.Add(0), r.turret.Add(2), r.leader = true, r.player = 7, r.flags = 3;
                     r.description = RString("Medic"), r.unitName = RString("m1"), r.lifeState = LifeUnconscious;
                   }),
                   SessMake<PlayerRole>(), SessSame<PlayerRole>([](PlayerRole &a, PlayerRole &b) {
                     EXPECT_EQ(b.side, 2); EXPECT_EQ(b.groupIndex, 3); EXPECT_EQ(b.unitIndex, 4);
                     EXPECT_STREQ(b.vehicleType.Data(), "Truck");
                     // An assertion, because the element read on the next line exists only if the
                     // size is right. It leaves this lambda only, not the whole test.
                     ASSERT_EQ(b.turret.Size(), 2);
                     EXPECT_EQ(b.turret[1], 2);
                     EXPECT_TRUE(b.leader); EXPECT_EQ(b.player, 7); EXPECT_EQ(b.flags, 3);
                     EXPECT_STREQ(b.description.Data(), "Medic"); EXPECT_STREQ(b.unitName.Data(), "m1");
                     EXPECT_EQ(b.lifeState, LifeUnconscious);
                   })});
  cases.push_back({"UpdateClientInfoDpid", NMTUpdateClientInfoDpid, NMCUpdatePosition,
                   SessMake<ClientInfoObject>([](ClientInfoObject &c) {
                     c.SetNetworkId({2, 5}), c.cameraPosition = Vector3P(100, 20, 300), c.dpnid = 14;
                   }),
                   SessMake<ClientInfoObject>(), SessSame<ClientInfoObject>([](ClientInfoObject &a, ClientInfoObject &b) {
                     // The position travels packed: near, not equal.
                     EXPECT_LT(b.cameraPosition.Distance(a.cameraPosition), 1.0f);
                     EXPECT_EQ(b.dpnid, 14);
                   })});
  cases.push_back({"UpdateClientInfo without a camera", NMTUpdateClientInfo, NMCUpdateGeneric,
                   SessMake<ClientInfoObject>([](ClientInfoObject &c) { c.cameraPosition = Vector3P(1, 2, 3); }),
                   SessMake<ClientInfoObject>([](ClientInfoObject &c) { c.cameraPosition = Vector3P(9, 9, 9); }),
                   SessSame<ClientInfoObject>([](ClientInfoObject &a, ClientInfoObject &b) {
                     // The sender was filled with (1, 2, 3). Sending takes the camera from the
                     // view and stores it in the object, and since no view is linked here, the
                     // object itself ends up without a position.
                     EXPECT_EQ(a.cameraPosition, SessNoPosition);
                     // The receiver starts at (9, 9, 9), so the no-position value must really have
                     // been written by the message. Unlike the ordinary position in the row above,
                     // it comes back exactly.
                     EXPECT_EQ(b.cameraPosition, SessNoPosition);
                   })});
  cases.push_back({"LocPlayerInfoList", NMTLocPlayerInfoList, NMCCreate,
                   SessMake<LocalPlayerInfoList>([](LocalPlayerInfoList &l) {
                     l.list.Resize(2);
                     l.list[0].xuid = 1, l.list[1].signedToLive = true;
                   }),
                   SessMake<LocalPlayerInfoList>(), SessSame<LocalPlayerInfoList>([](LocalPlayerInfoList &a, LocalPlayerInfoList &b) {
                     ASSERT_EQ(a.list.Size(), 2);
                     EXPECT_EQ(a.list[0].xuid, 1);
                     EXPECT_TRUE(a.list[1].signedToLive);
                     // Two entries were sent and none arrives: the transfer reports success and
                     // the decoded message is valid, but the list's entries do not travel. The
                     // checks on a make sure that the sender's list was not emptied by sending.
                     EXPECT_EQ(b.list.Size(), 0);
                   })});
  cases.push_back({"LocPlayerInfo", NMTLocPlayerInfo, NMCCreate, SessMake<LocalPlayerInfo>([](LocalPlayerInfo &i) {
                     i.xuid = 77, i.xuidFlags = 5, i.signedToLive = true;
                   }),
                   SessMake<LocalPlayerInfo>(), SessSame<LocalPlayerInfo>([](LocalPlayerInfo &a, LocalPlayerInfo &b) {
                     EXPECT_TRUE(b.signedToLive);
                     // Of the three members only signedToLive is carried; the 77 and 5 set on the
                     // sender leave the receiver at 0.
                     EXPECT_EQ(b.xuid, 0);
                     EXPECT_EQ(b.xuidFlags, 0);
                   })});
  return cases;
}

// Takes each row through the full path: object to data object, data object to bytes, bytes to a
// new data object, and that into a new object. A loss at any of these steps shows in the row's
// check.
TEST(SessionMessagesTest, EveryMessageObjectComesBackOverTheWire) {
  SessionEndpoint endpoint;
  for (const SessRoundTrip &c : SessRoundTrips()) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<NetworkSimpleObject> sent = c.filled();
    std::unique_ptr<NetworkMessage> data = CreateNetworkMessage(c.type);
    ASSERT_NE(data, nullptr);
    // The assertions end the whole test at the first row whose transfer fails, since the later
    // steps would work on a message that was never filled. The trace names that row.
    ASSERT_EQ(SessTransfer(*sent, *data, c.type, c.cls, true, &endpoint), TMOK);
    std::unique_ptr<NetworkMessage> decoded = SessWire(endpoint, *data, c.type);
    ASSERT_NE(decoded, nullptr);
    std::unique_ptr<NetworkSimpleObject> back = c.fresh();
    ASSERT_EQ(SessTransfer(*back, *decoded, c.type, c.cls, false, &endpoint), TMOK);
    // Runs last, so the row sees the sender's object after sending and the receiver's after
    // receiving.
    c.same(*sent, *back);
  }
}

// ---- the identity and the role ----

TEST(SessionMessagesTest, TheIdentityMovesItsStatisticsOrItsIdentityByClass) {
  PlayerIdentity identity;
  identity.player = 21, identity.inaddr = 99, identity.name = RString("Charlie"), identity.minPing = 33;
  identity.rights = 4;

  NetworkMessagePlayerUpdate update;
  // A marker: the identity's player is 21, so if the 5 is still there after the transfer, the
  // update has not written the dpnid. The caller has to fill it in.
  update.dpnid = 5;
  ASSERT_EQ(SessTransfer(identity, update, NMTPlayerUpdate, NMCUpdatePosition, true), TMOK);
  EXPECT_EQ(update.dpnid, 5);
  EXPECT_EQ(update.minPing, 33);
  EXPECT_EQ(update.rights, 4);

  // Only NMCUpdatePosition selects the statistics. Each of the other three classes moves the login
  // data, even the two for which GetNMType names no message.
  for (NetworkMessageClass cls : {NMCCreate, NMCUpdateGeneric, NMCUpdateDamage}) {
    SCOPED_TRACE(cls);
    NetworkMessageLogin login;
    // Another marker. The identity holds 99, and neither direction may touch the address: 1234
    // stays in the message when sending, and 8 stays in the identity when receiving.
    login.inaddr = 1234;
    ASSERT_EQ(SessTransfer(identity, login, NMTLogin, cls, true), TMOK);
    // The identity's player travels under the item name dpnid and comes back into player on the
    // other side.
    EXPECT_EQ(login.dpnid, 21);
    EXPECT_STREQ(login.name.Data(), "Charlie");
    EXPECT_EQ(login.inaddr, 1234);
    PlayerIdentity received;
    received.inaddr = 8;
    ASSERT_EQ(SessTransfer(received, login, NMTLogin, cls, false), TMOK);
    EXPECT_EQ(received.player, 21);
    EXPECT_EQ(received.inaddr, 8);
  }
  const int32_t answers[] = {identity.GetNMType(NMCCreate), identity.GetNMType(NMCUpdateGeneric),
                             identity.GetNMType(NMCUpdatePosition), identity.GetNMType(NMCUpdateDamage)};
  // The codes are written as numbers because they are part of the protocol: a comparison with the
  // constants would still pass after a renumbering. An answer of -1 means that the class has no
  // message.
  EXPECT_EQ(std::vector<int32_t>(std::begin(answers), std::end(answers)), (std::vector<int32_t>{7, -1, 120, -1}));
}

TEST(SessionMessagesTest, TheRoleLeavesItsIndexToTheRoleList) {
  PlayerRole role;
  role.turret.Add(0), role.turret.Add(2);
  NetworkMessagePlayerRole data;
  // The role does not write its index, so this 6 must survive the transfer. Whoever sends a role
  // sets the index from the role's place in the list.
  data.index = 6;
  ASSERT_EQ(SessTransfer(role, data, NMTPlayerRole, NMCCreate, true), TMOK);
  EXPECT_EQ(data.index, 6);
  ASSERT_EQ(data.turret.Size(), 2);
  EXPECT_EQ(data.turret[1], 2);
  // The copy is the data object's own: changing the role changes nothing.
  role.turret[1] = 5;
  EXPECT_EQ(data.turret[1], 2);
  // A role has no separate message for updates; all four classes answer the same type.
  for (NetworkMessageClass cls : {NMCCreate, NMCUpdateGeneric, NMCUpdatePosition, NMCUpdateDamage})
    EXPECT_EQ(role.GetNMType(cls), 17);
}

// ---- the client's camera ----

// A world whose camera the test puts on an object, and a scene with a
// camera at the position the test sets; both installed for the test and
// put back after it.

class SessionCameraTest : public ::testing::Test {
protected:
  // The transfer code reads the view through the globals GWorld and GScene. Their former values
  // are saved before they are replaced, so other tests in the same process find them as they were.
  void SetUp() override {
    previousWorld = GWorld;
    GWorld = &world;
    previousScene = GScene;
    GScene = &scene;
    // The scene has a camera from the start, but the world has none on an object yet. That is the
    // unlinked state the tests begin in.
    scene.cameraObject = &camera;
  }
  void TearDown() override {
    GScene = previousScene;
    GWorld = previousWorld;
  }
  // Completes the link: a camera position counts only when the world's camera is on an object and
  // the scene has a camera. Calling it again moves the camera.
  void Link(const Vector3P &at) {
    camera.SetPosition(at);
    world.SetCameraOnObject(linkedObject.GetRef());
  }

  World world;
  SceneDouble scene;
  Camera camera;
  // The reference keeps the object alive while the world's camera is on it; Link passes on only
  // what GetRef returns.
  Ref<Object> linkedObject = new Object(nullptr, CreateObjectId{});
  World *previousWorld = nullptr;
  AbstractScene *previousScene = nullptr;
  SessionEndpoint endpoint;
};

TEST_F(SessionCameraTest, TheClientSendsItsCameraOnlyWhenTheViewIsLinked) {
  ClientInfoObject client;
  const int32_t answers[] = {client.GetNMType(NMCCreate), client.GetNMType(NMCUpdateGeneric),
                             client.GetNMType(NMCUpdatePosition), client.GetNMType(NMCUpdateDamage)};
  // The client has no create message. It reports as 124 for the generic class and as 234 for the
  // position class, which are separate message types with separate data classes.
  EXPECT_EQ(std::vector<int32_t>(std::begin(answers), std::end(answers)), (std::vector<int32_t>{-1, 124, 234, -1}));

  NetworkMessageUpdateClientInfo data;
  // The scene's camera exists here, but no object is linked, so it is not used.
  ASSERT_EQ(SessTransfer(client, data, NMTUpdateClientInfo, NMCUpdateGeneric, true), TMOK);
  EXPECT_EQ(data.cameraPosition, SessNoPosition);

  Link(Vector3P(1, 2, 3));
  // The same data object is filled again, which shows that a new transfer replaces the earlier
  // no-position value.
  ASSERT_EQ(SessTransfer(client, data, NMTUpdateClientInfo, NMCUpdateGeneric, true), TMOK);
  EXPECT_EQ(data.cameraPosition, Vector3P(1, 2, 3));

  // Receiving takes the message's camera, not the view's.
  data.cameraPosition = Vector3P(5, 6, 7);
  ClientInfoObject remote;
  ASSERT_EQ(SessTransfer(remote, data, NMTUpdateClientInfo, NMCUpdateGeneric, false), TMOK);
  EXPECT_EQ(remote.cameraPosition, Vector3P(5, 6, 7));

  // Any other class moves the object part alone.
  client.SetNetworkId({2, 9});
  NetworkMessageUpdateClientInfo other;
  other.cameraPosition = Vector3P(8, 8, 8);
  ASSERT_EQ(SessTransfer(client, other, NMTUpdateClientInfo, NMCUpdateDamage, true), TMOK);
  // The second number of the network id arrives, so the object part was moved; the camera marker
  // (8, 8, 8) shows that nothing of the client's own part was.
  EXPECT_EQ(other.objectId, 9);
  EXPECT_EQ(other.cameraPosition, Vector3P(8, 8, 8));
}

TEST_F(SessionCameraTest, TheClientsObjectErrorWeighsTheCamerasSquaredDistanceUpToAMillion) {
  ClientInfoObject client;
  // Gives the error of the current view against a message sent earlier. The context's data object
  // plays the last sent message, and its time and the endpoint's clock give the time that has
  // passed.
  const auto error = [&](NetworkMessageClass cls, const Vector3P &sentCamera, int32_t sentAt, int32_t now) {
    NetworkMessageUpdateClientInfo sent;
    sent.time = sentAt;
    sent.cameraPosition = sentCamera;
    endpoint.now = now;
    NetworkMessageContext context(&sent, GetNetworkMessageFormat(NMTUpdateClientInfo), cls, true);
    context.SetComponent(&endpoint);
    return client.CalculateError(context);
  };
  Link(Vector3P(10, 0, 0));
  // The position class weighs nothing: neither 100000 of elapsed time nor, in the next check, a
  // camera 4990 m away raises the error above 0.
  EXPECT_EQ(error(NMCUpdatePosition, Vector3P(0, 0, 0), 0, 100000), 0.0f);
  EXPECT_EQ(error(NMCUpdatePosition, Vector3P(5000, 0, 0), 0, 0), 0.0f);
  // 10 m moved adds 100; 2000 m adds the cap of 1000 m squared exactly.
  EXPECT_FLOAT_EQ(error(NMCUpdateGeneric, Vector3P(0, 0, 0), 0, 10000), 0.02f + 100.0f);
  // The clock has not moved, so the base is 0 and the result can be compared exactly. The x
  // difference is 2010 - 10 = 2000, whose square of 4000000 is cut to 1000000.
  EXPECT_EQ(error(NMCUpdateGeneric, Vector3P(2010, 0, 0), 0, 0), 1000000.0f);
  // A move along z counts like one along x: 10 squared is 100.
  EXPECT_EQ(error(NMCUpdateGeneric, Vector3P(10, 0, -10), 0, 0), 100.0f);
  // Against a message without a position the squared distance is far beyond a float's range, and
  // the cap still brings it to a finite 1000000. A float near a million has steps of 0.0625, so
  // the 0.02 is lost in the rounding.
  EXPECT_FLOAT_EQ(error(NMCUpdateGeneric, SessNoPosition, 0, 10000), 0.02f + 1000000.0f);
  // Any other class: the base alone.
  EXPECT_FLOAT_EQ(error(NMCUpdateDamage, Vector3P(0, 0, 0), 0, 10000), 0.02f);
  world.SetCameraOnObject(nullptr);
  // With the link gone, the current camera is the no-position value as well. It agrees with what
  // was sent, and only the base for the elapsed time remains.
  EXPECT_FLOAT_EQ(error(NMCUpdateGeneric, SessNoPosition, 0, 10000), 0.02f);

  // The last sent message of another data class is reported and weighs
  // nothing more than the base.
  testsupport::DebugCapture log;
  NetworkMessageUpdateClientInfoDpid other;
  other.time = 0;
  endpoint.now = 10000;
  // The context is built by hand because the helper above works only with
  // NetworkMessageUpdateClientInfo. Type and data object agree here, so it is the data class alone
  // that the client objects to.
  NetworkMessageContext context(&other, GetNetworkMessageFormat(NMTUpdateClientInfoDpid), NMCUpdateGeneric, true);
  context.SetComponent(&endpoint);
  EXPECT_FLOAT_EQ(client.CalculateError(context), 0.02f);
  // The failed check is reported with its expression as text, so the test is tied to the exact
  // wording of the cast in the transfer code.
  EXPECT_TRUE(log.Has("dynamic_cast<NetworkMessageUpdateClientInfo *>(ctx.GetNetworkMessage())")) << log.Text();
}

TEST_F(SessionCameraTest, ANewClientInfoIsALocalObjectWithoutIdPositionOrCamera) {
  ClientInfoObject client;
  EXPECT_EQ(client.GetNetworkId(), NetworkId{});
  EXPECT_EQ(client.cameraPosition, SessNoPosition);
  // Spells out the value of -FLT_MAX, independent of the constant that the other checks share.
  EXPECT_EQ(client.cameraPosition.X(), -3.4028235e38f);
  EXPECT_EQ(client.dpnid, 0);
  EXPECT_STREQ(client.GetDebugName().Data(), "ClientInfoObject");
  EXPECT_TRUE(client.IsLocal());
  client.SetLocal(false);
  // SetLocal is accepted but has no effect on this object.
  EXPECT_TRUE(client.IsLocal()) << "always this machine's";
  // The camera is not the object's position, sent or not.
  Link(Vector3P(1, 2, 3));
  NetworkMessageUpdateClientInfo data;
  // Preset to something other than the object's position, so the (0, 0, 0) found after the
  // transfer must have been written by it.
  data.objectPosition = Vector3P(7, 7, 7);
  ASSERT_EQ(SessTransfer(client, data, NMTUpdateClientInfo, NMCUpdateGeneric, true), TMOK);
  // Sending also updates the client object itself with the view's camera; it does not only fill
  // the message.
  EXPECT_EQ(client.cameraPosition, Vector3P(1, 2, 3));
  EXPECT_EQ(client.GetPosition(), Vector3P(0, 0, 0));
  EXPECT_EQ(data.objectPosition, Vector3P(0, 0, 0));
  // A camera on an object but no scene camera: no position.
  scene.cameraObject = nullptr;
  // The world's camera is still on the linked object at this point, so this shows that the link
  // alone is not enough.
  EXPECT_EQ(ClientInfoObject::CurrentCameraPosition(), SessNoPosition);
}

// ---- update errors of the data objects ----

TEST(SessionMessagesTest, UpdateErrorsWeighTheStatisticsAndTheCamera) {
  // Compares a changed data object with an untouched one, so the result is the weight of just the
  // members that were changed.
  const auto statistics = [](std::function<void(NetworkMessagePlayerUpdate &)> change) {
    NetworkMessagePlayerUpdate a, b;
    change(a);
    return a.CalculateError(b);
  };
  struct Case {
    const char *what;
    std::function<void(NetworkMessagePlayerUpdate &)> change;
    float error;
  };
  // The errors are the item weights themselves, since each change is a difference of 1. The dpnid
  // tells whose statistics these are and adds nothing.
  const Case cases[] = {
      {"dpnid only", [](NetworkMessagePlayerUpdate &m) { m.dpnid = 9; }, 0.0f},
      {"avgPing +1", [](NetworkMessagePlayerUpdate &m) { m.avgPing = 1; }, 10.0f},
      {"minPing +1", [](NetworkMessagePlayerUpdate &m) { m.minPing = 1; }, 0.1f},
  };
  for (const Case &c : cases) EXPECT_EQ(statistics(c.change), c.error) << c.what;
  NetworkMessagePlayerUpdate before, after;
  before.minPing = 10, before.avgPing = 50, before.maxPing = 100, before.desync = 0;
  after.minPing = 20, after.avgPing = 52, after.maxPing = 90, after.desync = 1;
  // The absolute differences are weighted and summed: 10 * 0.1 for minPing, 2 * 10 for avgPing, 10
  // * 0.1 for maxPing, which fell, and 1 * 10 for desync, so 1 + 20 + 1 + 10 = 32.
  EXPECT_FLOAT_EQ(after.CalculateError(before), 32.0f);
  // The widest difference of two 32-bit values is taken in 64 bits.
  NetworkMessagePlayerUpdate high, low;
  // The smallest value is written as a subtraction because 2147483648 does not fit a 32-bit int,
  // so the minus sign would apply to a wider type. The difference is 4294967295, which in 32 bits
  // would wrap to -1.
  high.minPing = 2147483647, low.minPing = -2147483647 - 1;
  EXPECT_EQ(high.CalculateError(low), 0.1f * 4294967296.0f);
  // The same result as a plain number. As a float the difference rounds to 4294967296, and 0.1f is
  // slightly more than 0.1, which gives 429496736 and not 429496729.6.
  EXPECT_EQ(high.CalculateError(low), 429496736.0f);

  NetworkMessageUpdateClientInfo here, there;
  here.cameraPosition = Vector3P(0, 0, 0), there.cameraPosition = Vector3P(3, 4, 0);
  // Between two data objects the camera weighs its plain distance, 5 for the sides 3 and 4. The
  // client object's own error, tested above, uses the square, which would be 25.
  EXPECT_FLOAT_EQ(here.CalculateError(there), 5.0f);
  NetworkMessageUpdateClientInfoDpid one, two;
  one.cameraPosition = Vector3P(0, 0, 0), two.cameraPosition = Vector3P(3, 4, 0);
  one.dpnid = 1, two.dpnid = 2;
  // The differing dpnid values add nothing to the distance.
  EXPECT_FLOAT_EQ(one.CalculateError(two), 5.0f);
  // CalculateErrorDt gives 0 for pairs that differ, so the error of these messages does not grow
  // with the time passed to it.
  EXPECT_EQ(high.CalculateErrorDt(low, 5.0f), 0.0f);
  EXPECT_EQ(here.CalculateErrorDt(there, 5.0f), 0.0f);
  EXPECT_EQ(one.CalculateErrorDt(two, 5.0f), 0.0f);
}

// ---- the check of the data class ----

TEST(SessionMessagesTest, ATransferIntoAnotherDataClassReportsTheCheckAndMovesNothing) {
  struct Case {
    // The class name as it must appear inside the reported cast.
    const char *dataClass;
    int32_t type;
    NetworkMessageClass cls;
    std::function<std::unique_ptr<NetworkSimpleObject>()> make;
  };
  const Case cases[] = {
      {"NetworkMessageLogin", NMTLogin, NMCCreate, SessMake<PlayerIdentity>()},
      {"NetworkMessagePlayerUpdate", NMTPlayerUpdate, NMCUpdatePosition, SessMake<PlayerIdentity>()},
      {"NetworkMessagePlayerRole", NMTPlayerRole, NMCCreate, SessMake<PlayerRole>()},
      {"NetworkMessageServerState", NMTServerState, NMCCreate, SessMake<ServerStateMessage>()},
      {"NetworkMessageDisconnect", NMTDisconnect, NMCCreate, SessMake<DisconnectMessage>()},
      {"NetworkMessagePlayerRoleUpdate", NMTPlayerRoleUpdate, NMCCreate, SessMake<PlayerRoleUpdate>()},
      {"NetworkMessageLocPlayerInfoList", NMTLocPlayerInfoList, NMCCreate, SessMake<LocalPlayerInfoList>()},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.dataClass);
    // A new capture for each row, so a report from an earlier row cannot satisfy the check of this
    // one.
    testsupport::DebugCapture log;
    // A data object of another class that has items of the same names.
    NetworkMessageSelectPlayer other;
    other.player = 42;
    // Format and data object match each other; only the class that the receiving object expects is
    // different. The refusal therefore comes from the check of the data class and not from a
    // missing item.
    NetworkMessageContext context(&other, GetNetworkMessageFormat(NMTSelectPlayer), c.cls, false);
    std::unique_ptr<NetworkSimpleObject> object = c.make();
    EXPECT_EQ(object->TransferMsg(context), TMBadMessage);
    // The report is compared with its source position included, so the text has to stay the same
    // for each of these classes, whichever function makes the check.
    const std::string line = std::string("lib/network/network(1683) : Assertion failed 'dynamic_cast<") +
                             c.dataClass + " *>(ctx.GetNetworkMessage())'";
    EXPECT_TRUE(log.Has(line.c_str())) << log.Text();
    EXPECT_EQ(other.player, 42);
  }
  // A received Login of another class leaves the identity as it was.
  testsupport::DebugCapture log;
  PlayerIdentity identity;
  identity.player = 3;
  NetworkMessageSelectPlayer select;
  select.player = 42;
  EXPECT_EQ(SessTransfer(identity, select, NMTSelectPlayer, NMCCreate, false), TMBadMessage);
  // Both sides have a member named player, so a transfer by name alone would have put 42 here.
  EXPECT_EQ(identity.player, 3);
  // The client's camera report runs the object part's check first.
  ClientInfoObject client;
  NetworkMessageLogin login;
  EXPECT_EQ(SessTransfer(client, login, NMTLogin, NMCUpdateGeneric, true), TMBadMessage);
  // A login is not a network object's message, so the object part refuses it before the client's
  // own part is reached. The report names the object part's class and not the client's.
  EXPECT_TRUE(log.Has("dynamic_cast<NetworkMessageNetworkObject *>(ctx.GetNetworkMessage())")) << log.Text();
  // The bundle's object checks nothing and moves nothing.
  NetworkMessageQueue queue;
  // The same login that the client has just refused is accepted here, since the queue does not
  // look at the data object in its own transfer.
  EXPECT_EQ(SessTransfer(queue, login, NMTLogin, NMCCreate, true), TMOK);
  EXPECT_EQ(queue.GetNMType(NMCUpdateGeneric), NMTMessages);
}

} // namespace
