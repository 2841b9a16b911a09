// The server's formats sent as type-1 messages, and a client that keeps
// them, binds them to its own data classes and encodes and decodes with
// them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/Network/networkFormatExchange.hpp"
#include "tests/El/QStream/streamTestSupport.hpp"
#include "tests/lib/Network/networkCodecFixture.hpp"

namespace {

using namespace codectest;

// The format message of a format, as the server makes it.
Ref<NetworkMessage> ExchangeFormatMessage(NetworkMessageFormat &format, int32_t index, int32_t time) {
  // release gives up the creator's ownership, and the Ref takes it over.
  Ref<NetworkMessage> message(CreateNetworkMessage(NMTMsgFormat).release());
  auto *formatMessage = dynamic_cast<NetworkMessageMsgFormat *>(message.GetRef());
  EXPECT_NE(formatMessage, nullptr);
  if (!formatMessage) return message;
  formatMessage->time = time;
  formatMessage->index = index;
  // The last argument sets the direction: true fills the message from the format, while false, as
  // in AbsentItemElementIsLeftEmpty, fills the format from the message.
  NetworkMessageContext context(formatMessage, GetNetworkMessageFormat(NMTMsgFormat), NMCCreate, true);
  EXPECT_EQ(TransferFormatMsg(context, format), TMOK);
  return message;
}

// A client endpoint: the table's formats for 0 to 3, the received ones
// from 4 on, and the defaults of its own formats (the fixture's) before
// each decode.
class ExchangeClient : public CodecEndpoint {
public:
  ExchangeClient() : received(own) {}
  // Bypasses the fixture's own formats, so types 5 to 7 have no format here until one is received,
  // although CreateMessage can already make their messages.
  const NetworkMessageFormat *GetFormat(int32_t type) const override { return received.GetFormat(type); }
  void InitMessageDefaults(NetworkMessage &message, int32_t type) override {
    received.InitMessageDefaults(message, type);
  }
  // Takes a format message the way it arrives: encoded by the server, decoded here.
  void ReceiveFrom(CodecEndpoint &server, NetworkMessage &formatMessage) {
    ASSERT_EQ(server.EncodeMessage(0, formatMessage, NMTMsgFormat, NMFGuaranteed), int32_t(server.sent.size()));
    const CodecReceived decoded = CodecDecode(*this, server.sent.back().bytes);
    // A failed ASSERT leaves just this function and the calling test runs on. Passing it also
    // means that message is not null for the cast below.
    ASSERT_TRUE(decoded.decoded);
    received.Receive(static_cast<NetworkMessageMsgFormat &>(*decoded.message));
  }

  // Must stay declared before received, which is constructed from it; members are initialised in
  // order of declaration.
  CodecEndpoint own;
  NetworkReceivedFormats received;
};

TEST(NetworkFormatExchangeTest, FormatMessageBytes) {
  NetworkMessageFormat format;
  format.Add("id", NDTInteger, NCTSmallUnsigned, int32_t(0));
  format.Add("name", NDTString, NCTDefault, RString());
  Ref<NetworkMessage> message = ExchangeFormatMessage(format, CodecProbeType, 0x01020304);
  CodecEndpoint server;
  ASSERT_EQ(server.EncodeMessage(1, *message, NMTMsgFormat, NMFGuaranteed), 1);
  // The first five bytes are the header that CodecDecode reads: type 1, then the time 0x01020304
  // with its low byte first.
  const Bytes expected = {0x01, 0x04, 0x03, 0x02, 0x01, 0x05, 0x02, 0x01, 0xEF, 0x02, 0x01,
                          0x01, 0x00, 0x01, 0xF5, 0x01, 0x04, 0x02, 0x00, 0x00};
  EXPECT_EQ(server.sent[0].bytes, expected);
  EXPECT_EQ(message->GetNMType(), NMTMsgFormat);
}

TEST(NetworkFormatExchangeTest, ClientBindsTheServerFormatByNameAndType) {
  // The server's items of type 5: a position named with other letters, an
  // item the client has no member for, and "id" of another data type.
  NetworkMessageFormat serverFormat;
  serverFormat.Add("Position", NDTVector, NCTVectorPosition, Vector3P(6400, 500, 6400));
  serverFormat.Add("extra", NDTInteger, NCTDefault, int32_t(9));
  serverFormat.Add("id", NDTString, NCTNone, RString("server"));
  // Just the position is bound, so the server encodes "extra" and "id" from their defaults, 9 and
  // "server".
  serverFormat.SetItemOffset("Position", &CodecProbeMessage::position);
  ExchangeClient client;
  CodecProbeMessage sent;
  EXPECT_EQ(client.EncodeMessage(0, sent, CodecProbeType, 0), -1) << "no format before the server's arrives";

  CodecEndpoint server;
  Ref<NetworkMessage> formatMessage = ExchangeFormatMessage(serverFormat, CodecProbeType, 0);
  client.ReceiveFrom(server, *formatMessage);
  const NetworkMessageFormat *format = client.GetFormat(CodecProbeType);
  ASSERT_NE(format, nullptr);
  ASSERT_EQ(format->Size(), 3);
  EXPECT_TRUE((*format)[0].IsBound());
  EXPECT_FALSE((*format)[1].IsBound());
  EXPECT_FALSE((*format)[2].IsBound()) << "an item of another data type stays unbound";
  // The 9 was set in the server's format alone, so it must have travelled inside the format
  // message.
  EXPECT_EQ(std::get<int32_t>((*format)[1].defaultValue), 9);

  // The server's message: its position, the default of the other items.
  struct ServerSide : CodecEndpoint {
    const NetworkMessageFormat *GetFormat(int32_t type) const override {
      return type == CodecProbeType ? serverFormat : CodecEndpoint::GetFormat(type);
    }
    // A local class cannot use the enclosing function's variables, so the format comes in through
    // this pointer, which has to be set before the first encode.
    const NetworkMessageFormat *serverFormat = nullptr;
  } serverSide;
  serverSide.serverFormat = &serverFormat;
  sent.position = Vector3P(12800, 500, 6400);
  ASSERT_EQ(serverSide.EncodeMessage(0, sent, CodecProbeType, 0), 1);
  CodecProbeMessage decoded;
  // Both presets differ from the client's defaults, 0.25 and 0, so the checks below prove that
  // decoding overwrote them.
  decoded.ratio = 0.75f;
  decoded.id = 4;
  // The header is read by hand because CodecDecode would create a fresh message and lose the
  // presets.
  NetworkMessageRaw raw(serverSide.sent[0].bytes.data(), int(serverSide.sent[0].bytes.size()));
  uint32_t type = 0;
  ASSERT_TRUE(raw.ReadUnsignedGroups(type));
  ASSERT_TRUE(raw.ReadBytes(&decoded.time, 4));
  ASSERT_TRUE(client.DecodeMessage(decoded, raw, *format, CodecProbeType));
  EXPECT_EQ(raw.GetPos(), raw.GetSize()) << "the items the client lacks are read and dropped";
  EXPECT_EQ(decoded.position, Vector3P(12800, 500, 6400));
  EXPECT_EQ(decoded.ratio, 0.25f) << "a member the server lacks takes the client's default";
  // The server's "id" is text and is dropped, so the integer member falls back to the client's
  // default, not to the preset 4.
  EXPECT_EQ(decoded.id, 0);

  // The client sends the server's defaults for the items it lacks.
  ASSERT_EQ(client.EncodeMessage(0, decoded, CodecProbeType, 0), 1);
  // Equal bytes need the position 12800 from the message, and 9 and "server" from the received
  // format. The time matches too, as decoded.time was read from the server's bytes.
  EXPECT_EQ(client.sent.back().bytes, serverSide.sent[0].bytes);
}

TEST(NetworkFormatExchangeTest, ReceivedIndexesGrowTheArray) {
  ExchangeClient client;
  CodecEndpoint server;
  NetworkMessageFormat empty;
  streamtest::LineCapture lines;
  // The two indexes just outside the accepted range, which runs from 4 to NMTN - 1.
  for (int32_t ignored : {3, NMTN}) {
    Ref<NetworkMessage> message = ExchangeFormatMessage(empty, ignored, 0);
    client.ReceiveFrom(server, *message);
    EXPECT_EQ(client.received.Size(), 0) << ignored;
  }
  Ref<NetworkMessage> first = ExchangeFormatMessage(empty, 4, 0);
  client.ReceiveFrom(server, *first);
  EXPECT_EQ(client.received.Size(), 1);
  EXPECT_NE(client.GetFormat(4), nullptr);
  Ref<NetworkMessage> last = ExchangeFormatMessage(empty, NMTN - 1, 0);
  client.ReceiveFrom(server, *last);
  // Slots count from type 4, so type 4 alone gives size 1 and type NMTN - 1 gives NMTN - 4, which
  // is 234; NMTN is therefore 238.
  EXPECT_EQ(client.received.Size(), 234);
  // Type 100 falls in slot 96, inside the grown array but still empty, so the lookup must give
  // null and not an empty format.
  EXPECT_EQ(client.GetFormat(100), nullptr) << "a type whose format has not arrived";
  // Out-of-range indexes are dropped without a log line.
  EXPECT_TRUE(lines.lines.empty());

  NetworkMessageFormat format;
  format.Add("text", NDTString, NCTNone, RString());
  client.received.BindReceivedFormat(format, NMTMessages);
  EXPECT_FALSE(format[0].IsBound());
  // 240 lies above the last type, 237. The call logs an error and returns, and the single line
  // expected below covers both bind calls.
  client.received.BindReceivedFormat(format, 240);
  ASSERT_EQ(lines.lines.size(), 1u);
  // rfind from position 0 tests the prefix alone. The text between the parentheses goes unchecked,
  // so the test does not depend on it.
  EXPECT_EQ(lines.lines[0].rfind("error: Lib/Network/networkClient(", 0), 0u) << lines.lines[0];
  EXPECT_NE(lines.lines[0].find(") : Unknown message type"), std::string::npos);
}

TEST(NetworkFormatExchangeTest, AbsentItemElementIsLeftEmpty) {
  NetworkMessageMsgFormat message;
  message.index = 6;
  // An element that names its type but carries no message.
  message.items.Add(NetworkNestedMessage{NMTMsgFormatItem, nullptr});
  NetworkMessageContext context(&message, GetNetworkMessageFormat(NMTMsgFormat), NMCCreate, false);
  NetworkMessageFormat format;
  // The missing element is no error: it still adds one item, with type -1 and no binding, so the
  // item count matches the message.
  EXPECT_EQ(TransferFormatMsg(context, format), TMOK);
  ASSERT_EQ(format.Size(), 1);
  EXPECT_EQ(int(format[0].type), -1);
  EXPECT_FALSE(format[0].IsBound());
}

TEST(NetworkFormatExchangeTest, ServerSendsEveryFormatGuaranteed) {
  CodecEndpoint server;
  // One message for each type from 4 to NMTN - 1, the same range the client stores; types 0 to 3
  // come from the table on both sides.
  EXPECT_EQ(SendFormatsToPlayer(server, 2, 1000), NMTN - 4);
  ASSERT_EQ(server.guaranteed.size(), size_t(NMTN - 4));
  // The recorded type is that of the carrying message, not of the format it describes, so this
  // loop checks how the formats are sent and not which ones.
  for (int32_t type : server.guaranteed) EXPECT_EQ(type, NMTMsgFormat);
  EXPECT_TRUE(server.other.empty());
}

} // namespace
