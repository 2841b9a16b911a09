// Whole messages and bundles on the wire through the recording endpoint.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "El/Common/perfLog.hpp"
#include "lib/Network/networkComponent.hpp"
#include "tests/lib/Network/networkCodecFixture.hpp"
#include "tests/El/QStream/streamTestSupport.hpp"

namespace {

using namespace codectest;

// The type byte 0x05 comes first, then the time 0x01020304 with its low byte first, then the items
// in format order without names. Of the seven zero bytes, four are the packed position and one
// each the list count, the inner message and the texts count. An item that changes its form shifts
// the bytes after it.
TEST(NetworkMessageCodecTest, OneMessageIsTypeTimeAndItems) {
  CodecEndpoint endpoint;
  auto message = CodecFilledProbe();
  EXPECT_EQ(endpoint.EncodeMessage(3, *message, CodecProbeType, 0), 1);
  ASSERT_EQ(endpoint.sent.size(), 1u);
  // type, time, id -1 (signed groups), ratio 0.5 (code 4), the table's
  // first name, the centre position, an empty list, no inner message, no
  // texts, then the generic value {integer, code 2, -1}.
  const Bytes expected = {0x05, 0x04, 0x03, 0x02, 0x01, 0x03, 0x7F, 0x01, 0x00, 0x00, 0x00,
                          0x00, 0x00, 0x00, 0x00, 0x01, 0x02, 0x03};
  EXPECT_EQ(endpoint.sent[0].bytes, expected);
  EXPECT_EQ(endpoint.sent[0].flags, 0);
  EXPECT_EQ(endpoint.sent[0].to, 3);
  EXPECT_EQ(message->encodedSize, int32_t(expected.size()));
  // A type the endpoint has no format for is not sent.
  EXPECT_EQ(endpoint.EncodeMessage(3, *message, NMTN, 0), -1);
  EXPECT_EQ(endpoint.sent.size(), 1u);
}

// The border lies between 1438 and 1439 bytes of the whole encoding. At 1439 bytes flags 0 become
// 9, which is 1 with 8 added, while a caller that already passed 1 keeps 1 without the 8. At 1438
// bytes flags 0 stay 0.
TEST(NetworkMessageCodecTest, MessagesAboveThePayloadLimitGoGuaranteed) {
  const struct {
    int size;
    int32_t flags, sentFlags;
  } cases[] = {{1439, 0, 9}, {1439, 1, 1}, {1438, 0, 0}};
  for (const auto &c : cases) {
    CodecEndpoint endpoint;
    CodecTextMessage message;
    // type, time, the text and its 0 byte.
    message.text = RString(std::string(size_t(c.size - 6), 'x').c_str());
    endpoint.EncodeMessage(1, message, CodecTextType, c.flags);
    ASSERT_EQ(endpoint.sent.size(), 1u);
    // The fixed part is 1 + 4 + 1 bytes, so the case of 1439 has 1433 letters.
    EXPECT_EQ(int(endpoint.sent[0].bytes.size()), c.size);
    EXPECT_EQ(endpoint.sent[0].flags, c.sentFlags) << c.size << " " << c.flags;
  }
}

// The third and fourth arguments of EncodeMessages are a first queue index and one past the last.
// The range 0 to 1 holds one message and goes out in the plain layout, 0 to 3 holds all three and
// makes a bundle, and 1 to 2 holds just the entry that cannot be sent.
TEST(NetworkMessageCodecTest, BundlesCarryOneTimeAndLeaveOutTypesWithoutFormat) {
  CodecEndpoint endpoint;
  AutoArray<NetworkQueuedMessage> queue;
  const auto push = [&queue](int32_t type, NetworkMessage *message) {
    queue.Add(NetworkQueuedMessage{type, Ref<NetworkMessage>(message)});
  };
  push(CodecTextType, new CodecTextMessage);
  push(NMTN, new CodecTextMessage);
  push(CodecTextType, new CodecTextMessage);
  static_cast<CodecTextMessage *>(queue[2].message.GetRef())->text = RString("b");

  EXPECT_EQ(endpoint.EncodeMessages(4, queue, 0, 1, 0), 1);
  ASSERT_EQ(endpoint.sent.size(), 1u);
  EXPECT_EQ(endpoint.sent[0].flags, NMFSentAlone);
  EXPECT_EQ(endpoint.sent[0].bytes, (Bytes{0x06, 0, 0, 0, 0, 0x00}));

  EXPECT_EQ(endpoint.EncodeMessages(4, queue, 0, 3, 0), 2);
  ASSERT_EQ(endpoint.sent.size(), 2u);
  EXPECT_EQ(endpoint.sent[1].flags, 0);
  // After the bundle's type 0x03 and its time 0x11223344 comes a count of 2, although the range
  // has three entries, so the unsendable one must not be counted. The messages inside have their
  // type 0x06 and their items but no time of their own.
  EXPECT_EQ(endpoint.sent[1].bytes, (Bytes{0x03, 0x44, 0x33, 0x22, 0x11, 0x02, 0x06, 0x00, 0x06, 'b', 0x00}));

  // Nothing with a format: nothing is sent.
  EXPECT_EQ(endpoint.EncodeMessages(4, queue, 1, 2, 0), -1);
  EXPECT_EQ(endpoint.sent.size(), 2u);
}

// The members that the plain probe leaves empty are filled here, and texts gets a filled, a null
// and an empty message, because null and empty must stay distinct on the wire.
TEST(NetworkMessageCodecTest, DecodingGivesTheSentMembers) {
  CodecEndpoint endpoint;
  auto message = CodecFilledProbe();
  // This point lies exactly one half extent from the centre of the packing box, so it comes back
  // without loss and the exact comparison below can hold.
  message->position = Vector3P(12800, 500, 6400);
  message->list.Add(3);
  message->list.Add(-4);
  message->list.Add(500);
  auto inner = std::make_shared<CodecTextMessage>();
  inner->text = RString("inside");
  message->inner = NetworkNestedMessage{CodecTextType, inner};
  message->texts.Add(NetworkNestedMessage{CodecTextType, inner});
  message->texts.Add(NetworkNestedMessage{CodecTextType, nullptr});
  message->texts.Add(NetworkNestedMessage{CodecTextType, std::make_shared<CodecTextMessage>()});
  ASSERT_EQ(endpoint.EncodeMessage(0, *message, CodecProbeType, 0), 1);
  EXPECT_EQ(endpoint.CalculateMessageSize(*message, CodecProbeType), int(endpoint.sent[0].bytes.size()));

  const CodecReceived received = CodecDecode(endpoint, endpoint.sent[0].bytes);
  ASSERT_TRUE(received.decoded);
  const auto &got = static_cast<const CodecProbeMessage &>(*received.message);
  EXPECT_EQ(got.time, 0x01020304);
  EXPECT_EQ(got.id, -1);
  // The ratio travels as one byte: 0.5 is sent as 127 and returns as 127 times the step, so the
  // expected value is written as that product.
  EXPECT_EQ(got.ratio, 127 * 0.003937008f);
  EXPECT_STREQ(got.name.Data(), "HandGrenade");
  EXPECT_EQ(got.position, Vector3P(12800, 500, 6400));
  ASSERT_EQ(got.list.Size(), 3);
  EXPECT_EQ(got.list[2], 500);
  ASSERT_NE(got.inner.message, nullptr);
  EXPECT_STREQ(static_cast<const CodecTextMessage &>(*got.inner.message).text.Data(), "inside");
  EXPECT_EQ(got.inner.message->time, 0x01020304) << "a nested message takes its outer message's time";
  ASSERT_EQ(got.texts.Size(), 3);
  EXPECT_NE(got.texts[0].message, nullptr);
  // A null entry keeps its place. If it were dropped, the third entry would move to index 1 and
  // the size would be 2.
  EXPECT_EQ(got.texts[1].message, nullptr);
  EXPECT_NE(got.texts[2].message, nullptr);
  ASSERT_EQ(got.data.type, NDTInteger);
  EXPECT_EQ(*const_cast<NetworkFormatSpecs &>(got.data).GetInt(), -1);
}

TEST(NetworkMessageCodecTest, ReceivedArraysAndNestingAreBounded) {
  CodecEndpoint endpoint;
  NetworkFormatItem list;
  list.name = RString("list");
  list.type = NDTIntArray;
  list.compression = NCTNone;
  CodecProbeMessage message;
  message.list.Add(1);
  message.list.Add(2);
  // A count of 1000 with 10 bytes left fails before any resize.
  Bytes bytes = {0xE8, 0x07};
  // 0xE8 0x07 reads as 104 + 7 * 128 = 1000. Filling up to 12 bytes leaves 10 after the count, far
  // too few for it.
  bytes.resize(12, 0);
  NetworkMessageRaw raw(bytes.data(), int(bytes.size()));
  EXPECT_FALSE(endpoint.DecodeItem(raw, message, &message.list, list));
  // The two old elements are still there, so the count was compared with the bytes left before the
  // array was touched.
  EXPECT_EQ(message.list.Size(), 2);
  // A count that cannot be read fails too.
  const Bytes cut = {0x80};
  NetworkMessageRaw rawCut(cut.data(), int(cut.size()));
  EXPECT_FALSE(endpoint.DecodeItem(rawCut, message, &message.list, list));

  // A format that nests its own type fails at the 17th level.
  const Bytes zeros(40, 0);
  // Forty zero bytes are more than the 17 that get read, so the failure comes from the depth and
  // not from the end of the data.
  NetworkMessageRaw nested(zeros.data(), int(zeros.size()));
  CodecSelfMessage self;
  EXPECT_FALSE(endpoint.DecodeMessage(self, nested, endpoint.self, CodecSelfType));
  EXPECT_EQ(nested.GetPos(), 17);
  // A nested type without a format fails the read.
  NetworkFormatItem orphan;
  orphan.type = NDTObject;
  orphan.nestedType = NMTN;
  NetworkMessageRaw any(zeros.data(), int(zeros.size()));
  EXPECT_FALSE(endpoint.DecodeItem(any, message, &message.inner, orphan));
}

// Item 5 of the probe format is the inner message. The single byte 0 means absent: the read
// succeeds and the old pointer stays, so a message object that is decoded into twice can still
// hold a nested message from before.
TEST(NetworkMessageCodecTest, AbsentNestedMessageLeavesTheMember) {
  CodecEndpoint endpoint;
  CodecProbeMessage message;
  auto kept = std::make_shared<CodecTextMessage>();
  message.inner = NetworkNestedMessage{CodecTextType, kept};
  const Bytes absent = {0x00};
  NetworkMessageRaw raw(absent.data(), 1);
  EXPECT_TRUE(endpoint.DecodeItem(raw, message, &message.inner, endpoint.probe[5]));
  EXPECT_EQ(message.inner.message, kept);
  // A null embedded message is written as a fresh one of its type.
  NetworkFormatItem embedded;
  embedded.type = NDTObject;
  embedded.nestedType = CodecTextType;
  NetworkNestedMessage none;
  NetworkMessageRaw out;
  // An embedded NDTObject has no byte that could say absent, so a null pointer must still give a
  // readable message. The 0 written here is the end byte of the fresh message's empty text.
  EXPECT_TRUE(endpoint.EncodeItem(out, &message, &none, embedded));
  EXPECT_EQ(Bytes(out.GetData(), out.GetData() + out.GetSize()), Bytes{0x00});
}

// Decoding writes to the object through the offset stored at binding, so that offset is checked
// first. The time member belongs to the NetworkMessage base and is refused although its type fits
// the item, and the report names the item and its offset.
TEST(NetworkMessageCodecTest, BoundItemsMustLieInTheDataClass) {
  CodecEndpoint endpoint;
  streamtest::LineCapture lines;
  NetworkMessageFormat header;
  header.Add("stamp", NDTInteger, NCTNone, int32_t(0));
  header.SetItemOffset("stamp", &NetworkMessage::time);
  const Bytes four = {1, 2, 3, 4};
  NetworkMessageRaw raw(four.data(), 4);
  CodecTextMessage message;
  EXPECT_FALSE(endpoint.DecodeMessage(message, raw, header, CodecProbeType));
  ASSERT_EQ(lines.lines.size(), 1u);
  const auto stampOffset = reinterpret_cast<const char *>(&message.time) - reinterpret_cast<const char *>(&message);
  EXPECT_EQ(lines.lines[0],
            "report: Message Type_5, item stamp, offset " + std::to_string(stampOffset) + " out of range");

  // The last member ending at GetSize is accepted.
  struct Tight : NetworkMessage {
    size_t GetSize() const override {
      // The size is measured to the end of last and not taken from sizeof, which may count
      // padding. The member then ends exactly on the limit, and a check that refused equality
      // would fail here.
      return size_t(reinterpret_cast<const char *>(&last) - reinterpret_cast<const char *>(this)) + sizeof(last);
    }
    int32_t last = 0;
  } tight;
  NetworkMessageFormat edge;
  edge.Add("last", NDTInteger, NCTNone, int32_t(0));
  edge.SetItemOffset("last", &Tight::last);
  NetworkMessageRaw again(four.data(), 4);
  EXPECT_TRUE(endpoint.DecodeMessage(tight, again, edge, CodecProbeType));
  EXPECT_EQ(tight.last, 0x04030201);

  lines.lines.clear();
  NetworkMessageFormat bad;
  bad.Add("bad", NetworkDataType(25), NCTNone);
  NetworkMessageRaw third(four.data(), 4);
  EXPECT_FALSE(endpoint.DecodeMessage(message, third, bad, CodecProbeType));
  EXPECT_EQ(lines.lines, (std::vector<std::string>{"report: Bad data type 25 in message Type_5, item bad"}));
}

// The member first takes four of the seven bytes, which leaves three where last needs four.
// DecodeMessage reports that and still returns true, unlike a bad array count, which fails its
// item. The member keeps 77 and is not set to the format's default of 0 either.
TEST(NetworkMessageCodecTest, CutSingleValueIsReportedAndSkipped) {
  CodecEndpoint endpoint;
  NetworkMessageFormat format;
  format.Add("first", NDTInteger, NCTNone, int32_t(0));
  format.Add("last", NDTInteger, NCTNone, int32_t(0));
  struct Two : NetworkMessage {
    size_t GetSize() const override { return sizeof(*this); }
    int32_t first = 0, last = 77;
  } message;
  format.SetItemOffset("first", &Two::first);
  format.SetItemOffset("last", &Two::last);
  const Bytes bytes = {1, 0, 0, 0, 9, 9, 9};
  NetworkMessageRaw raw(bytes.data(), int(bytes.size()));
  streamtest::LineCapture lines;
  EXPECT_TRUE(endpoint.DecodeMessage(message, raw, format, CodecProbeType));
  EXPECT_EQ(message.first, 1);
  EXPECT_EQ(message.last, 77);
  ASSERT_EQ(lines.lines.size(), 3u);
  EXPECT_EQ(lines.lines[0].rfind("report: Unexpected message data (message ", 0), 0u) << lines.lines[0];
  EXPECT_NE(lines.lines[0].find("Two, item last)"), std::string::npos) << lines.lines[0];
  EXPECT_EQ(lines.lines[1], "report: Before (0x00000000): 01 00 00 00");
  EXPECT_EQ(lines.lines[2], "report: Current (0x00000004):");
}

// A generic value writes its data type code, its compression code and then the value, so the
// reader knows what storage to make. For NDTObject the value is just the number of the nested
// type: 0x0E, 0x00, then 0x6E for 110.
TEST(NetworkMessageCodecTest, GenericValuesCarryTheirCodes) {
  CodecEndpoint endpoint;
  const NetworkFormatItem &data = endpoint.probe[7];
  NetworkFormatSpecs object(NDTObject, NCTNone);
  ASSERT_TRUE(object.CreateValue());
  *object.GetObjectType() = 110;
  NetworkMessageRaw out;
  EXPECT_TRUE(endpoint.EncodeItem(out, nullptr, &object, data));
  EXPECT_EQ(Bytes(out.GetData(), out.GetData() + out.GetSize()), (Bytes{0x0E, 0x00, 0x6E}));
  NetworkMessageRaw in(out.GetData(), out.GetSize());
  CodecProbeMessage message;
  EXPECT_TRUE(endpoint.DecodeItem(in, message, &message.data, data));
  EXPECT_EQ(message.data.type, NDTObject);
  EXPECT_EQ(*message.data.GetObjectType(), 110);

  // A generic value of the generic type: the check after its two codes, and
  // the next item still decodes.
  streamtest::LineCapture lines;
  // The 0x05 belongs to the read that follows. It can be read as 5 only if the refused value took
  // exactly its two code bytes.
  const Bytes nested = {0x13, 0x00, 0x05};
  NetworkMessageRaw raw(nested.data(), int(nested.size()));
  EXPECT_TRUE(endpoint.DecodeItem(raw, message, &message.data, data));
  ASSERT_EQ(lines.lines.size(), 1u);
  EXPECT_NE(lines.lines[0].find(") : Unsupported"), std::string::npos) << lines.lines[0];
  int32_t next = 0;
  EXPECT_TRUE(raw.ReadInt(next, NCTSmallUnsigned));
  EXPECT_EQ(next, 5);
  // Codes outside the tables fail the read.
  for (const Bytes &outside : {Bytes{25, 0, 0}, Bytes{1, 13, 0}}) {
    NetworkMessageRaw refused(outside.data(), int(outside.size()));
    EXPECT_FALSE(endpoint.DecodeItem(refused, message, &message.data, data));
  }
}

// Strings may share one counted buffer between source and copy. A shared nested message would let
// a change in one message show in the other, so each one that is present is made anew, and a null
// entry stays null.
TEST(NetworkMessageCodecTest, CopiesShareStringsAndMakeNewNestedMessages) {
  CodecEndpoint endpoint;
  auto source = CodecFilledProbe();
  auto inner = std::make_shared<CodecTextMessage>();
  inner->text = RString("inside");
  source->inner = NetworkNestedMessage{CodecTextType, inner};
  source->texts.Add(NetworkNestedMessage{CodecTextType, nullptr});
  source->texts.Add(NetworkNestedMessage{CodecTextType, inner});
  const int before = source->name.RefCounter();
  CodecProbeMessage copy;
  endpoint.CopyMessage(copy, *source, endpoint.probe);
  EXPECT_EQ(source->name.RefCounter(), before + 1);
  // The time is not an item of the probe format, so it has to be copied apart from the items.
  EXPECT_EQ(copy.time, source->time);
  EXPECT_EQ(copy.id, -1);
  ASSERT_NE(copy.inner.message, nullptr);
  EXPECT_NE(copy.inner.message, inner);
  EXPECT_STREQ(static_cast<const CodecTextMessage &>(*copy.inner.message).text.Data(), "inside");
  ASSERT_EQ(copy.texts.Size(), 2);
  EXPECT_EQ(copy.texts[0].message, nullptr);
  EXPECT_NE(copy.texts[1].message, inner);
  EXPECT_EQ(*copy.data.GetInt(), -1);
}

// The three names take different forms: a table reference of one byte, a 0 byte followed by the
// text and its end byte, and two 0 bytes for the empty name. The size calculation must choose the
// same form as the encoder for each.
TEST(NetworkMessageCodecTest, SizeIsTheEncodedSize) {
  const char *texts[] = {"HandGrenade", "not in any table", ""};
  for (const char *name : texts) {
    CodecEndpoint endpoint;
    auto message = CodecFilledProbe();
    message->name = RString(name);
    endpoint.EncodeMessage(0, *message, CodecProbeType, 0);
    EXPECT_EQ(endpoint.CalculateMessageSize(*message, CodecProbeType), int(endpoint.sent[0].bytes.size())) << name;
  }
  NetworkComponent server;
  streamtest::LineCapture lines;
  server.CalculateMessageSize(NetworkMessage(), NMTMessages);
  ASSERT_EQ(lines.lines.size(), 1u);
  EXPECT_NE(lines.lines[0].find("type != NMTMessages"), std::string::npos) << lines.lines[0];
}

// The running value of an event counter; 0 before it is first counted.
int CodecCounterValue(const char *name) {
  const int slot = GEventCounters().Find(name);
  return slot < 0 ? 0 : GEventCounters().Slot(slot).value;
}

// The counters are global and may already have been raised, so they are read before the send and
// only the rise is checked: one buffer in netSN and three bytes in netSS.
TEST(NetworkMessageCodecTest, RawSendReportsRefusalsAndItsResult) {
  CodecEndpoint endpoint;
  NetworkMessageRaw raw;
  raw.WriteBytes("abc", 3);
  const int buffers = CodecCounterValue("netSN"), bytes = CodecCounterValue("netSS");
  streamtest::LineCapture lines;
  EXPECT_EQ(endpoint.SendRawMsg(7, raw, 0, 2), 1);
  EXPECT_EQ(CodecCounterValue("netSN"), buffers + 1);
  EXPECT_EQ(CodecCounterValue("netSS"), bytes + 3);
  const int slot = GEventCounters().Find("netSN");
  ASSERT_GE(slot, 0);
  EXPECT_STREQ(GEventCounters().Slot(slot).category, "\"other\"");
  EXPECT_EQ(lines.lines, (std::vector<std::string>{"log:   result = 1, message ID = 1, size = 3"}));
  lines.lines.clear();
  endpoint.refuse = true;
  // With refuse set, both calls return -1, which the log prints as ffffffff. Receiver 7 has no
  // name to print and receiver 2 has one, so both forms of the line are covered.
  EXPECT_EQ(endpoint.SendRawMsg(7, raw, 0), -1);
  EXPECT_EQ(endpoint.SendRawMsg(2, raw, 0), -1);
  EXPECT_EQ(lines.lines,
            (std::vector<std::string>{"error: Message not sent - error 0, message ID = ffffffff, to 7 (<no>)",
                                      "error: Message not sent - error 0, message ID = ffffffff, to 2 (Second)"}));
}

// NMFGuaranteed puts the message in the guaranteed queue and flags 0 in the other one. A null
// message returns -1 and reaches neither, as the single entry in each queue shows.
TEST(NetworkMessageCodecTest, ImmediateSendQueuesByDelivery) {
  CodecEndpoint endpoint;
  CodecTextMessage message;
  EXPECT_EQ(endpoint.SendNetworkMessage(1, &message, CodecTextType, NMFGuaranteed), 1);
  EXPECT_EQ(endpoint.SendNetworkMessage(1, &message, CodecProbeType, 0), 1);
  EXPECT_EQ(endpoint.SendNetworkMessage(1, nullptr, CodecProbeType, 0), -1);
  EXPECT_EQ(endpoint.guaranteed, std::vector<int32_t>{CodecTextType});
  EXPECT_EQ(endpoint.other, std::vector<int32_t>{CodecProbeType});
  // The base has no queues.
  NetworkComponent server;
  EXPECT_EQ(server.SendNetworkMessage(1, &message, CodecTextType, NMFGuaranteed), -1);
}

// With 2 the dump prints its heading alone, with 3 it adds the items, and the last argument leads
// each line. The time 0x01020304 is 16909060 milliseconds, shown as 16909.060 seconds. A null
// inner message prints NULL on an indented line, while an empty array prints just its name.
TEST(NetworkMessageCodecTest, DumpListsEveryBoundItem) {
  CodecEndpoint endpoint;
  auto message = CodecFilledProbe();
  message->list.Add(7);
  NetworkMessageContext context(message.get(), &endpoint.probe, NMCCreate, true);
  context.SetComponent(&endpoint);
  streamtest::LineCapture lines;
  context.DumpMessage(endpoint.probe, 2, "");
  EXPECT_EQ(lines.lines, (std::vector<std::string>{"log: id (time = 16909.060)"}));
  lines.lines.clear();
  context.DumpMessage(endpoint.probe, 3, ">");
  // The offset between the name and the value varies with the layout.
  std::vector<std::string> shown;
  for (const std::string &line : lines.lines) {
    const size_t open = line.find("(0x");
    const size_t close = line.find(')', open);
    // The heading has no offset, so open is npos there and the line must be taken whole; close + 1
    // has a meaning only when an offset was found.
    shown.push_back(open == std::string::npos ? line : line.substr(0, open) + line.substr(close + 1));
  }
  EXPECT_EQ(shown, (std::vector<std::string>{
                       "log: >id (time = 16909.060)", "log: >id = -1", "log: >ratio = 0.500000",
                       "log: >name = HandGrenade", "log: >position = {6400.000000, 500.000000, 6400.000000}",
                       "log: >list:", "log: >\tItem 0 = 7", "log: >inner:", "log: >\tNULL", "log: >texts:",
                       "log: >data = <generic data>"}));
}

} // namespace
