/*
 * Exercises a single message without a channel: its buffer limits, header flags, callbacks and
 * ordering. A message is one buffer of header plus data, so a capacity of 1000 leaves 976 bytes
 * for data. Lengths that do not fit are cut, in some calls with a debug report that the tests
 * capture and in others silently. State, notification value and predecessor are kept beside the
 * header bytes and are checked through their getters.
 */
#include "lib/NetTransport/netMessage.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/debugCapture.hpp"

namespace {

TEST(NetMessage, ResetGivesAnEmptyHeader) {
  Ref<NetMessage> message = new NetMessage(10); // raised to the header
  // A buffer smaller than the 24 header bytes is not made: the 10 asked for become 24.
  EXPECT_EQ(message->GetCapacity(), 24);
  EXPECT_EQ(message->GetHeaderLength(), 24);
  EXPECT_EQ(message->GetAckSerial(), 1u);
  EXPECT_EQ(message->GetState(), NetMessageFree);
  EXPECT_EQ(message->GetNotificationState(), 3);
  EXPECT_EQ(message->GetFirstSendMark(), 1);
  EXPECT_EQ(message->GetDataLength(), 0);
}

TEST(NetMessage, SetDataCutsToTheBufferAndCapsTheHeaderLength) {
  testsupport::DebugCapture capture;
  Ref<NetMessage> message = new NetMessage(1000);
  std::vector<uint8_t> data(1500, 0x5A);
  // The result is the total length, header included: 1500 bytes are cut to 976, and 976 + 24 =
  // 1000.
  EXPECT_EQ(message->SetData(data.data(), 1500), 1000);
  EXPECT_EQ(message->GetDataLength(), 976);
  EXPECT_EQ(message->GetData()[975], 0x5A);
  EXPECT_TRUE(capture.Has("setData length 1500>976")) << capture.Text();
  EXPECT_TRUE(capture.Has("El/Network/netmessage(")) << capture.Text();
  EXPECT_TRUE(capture.Has("Message data buffer overflow")) << capture.Text();

  capture.Clear();
  EXPECT_EQ(message->SetDataLength(5000), 1000); // cut silently
  EXPECT_EQ(capture.Text(), "");

  Ref<NetMessage> big = new NetMessage(65512 + 24);
  // The total would be 65536, one more than the 16-bit length field can hold, so the field stops
  // at 65535. The data length is still exact; worked out from the field it would be 65511.
  EXPECT_EQ(big->SetDataLength(65512), 65535);
  EXPECT_EQ(big->GetDataLength(), 65512);
}

TEST(NetMessage, SetFromDatagramCopiesAtMostItsBuffer) {
  testsupport::DebugCapture capture;
  std::vector<uint8_t> datagram(100, 0x33);
  // SetFromDatagram is given no length and takes it from these first two bytes.
  NetDatagram::WriteU16(datagram.data(), 100);
  Ref<NetMessage> small = new NetMessage(40);
  small->SetFromDatagram(datagram.data());
  // The failed assertion is reported and the call goes on, copying 40 of the 100 bytes.
  EXPECT_EQ(small->GetLength(), 40);
  EXPECT_TRUE(capture.Has("Assertion failed 'length <= capacity'")) << capture.Text();

  Ref<NetMessage> fits = new NetMessage(100);
  fits->SetFromDatagram(datagram.data());
  EXPECT_EQ(fits->GetLength(), 100);
  EXPECT_EQ(fits->GetDataLength(), 76);
  EXPECT_NE(fits->GetTime(), 0u);
}

TEST(NetMessage, FlagOperations) {
  struct Case {
    uint16_t start, keep, set, want;
  } cases[] = {{0x0041, 0, 0x0040, 0x0040}, {0x0000, 0xFFFF, 0x8000, 0x8000}, {0x25FF, 0, 0xFFFF, 0xFFFF}, {0x0003, 0x0001, 0, 0x0001}};
  // The rule is (start & keep) | set: 0x0003 with keep 0x0001 and set 0 gives 0x0001, and a keep
  // of 0 discards the old flags altogether.
  for (const Case &c : cases) {
    Ref<NetMessage> message = new NetMessage(64);
    // Written straight into the header, so that the starting flags do not depend on the call under
    // test.
    NetDatagram::WriteU16(message->GetHeader() + NetDatagram::FlagsOffset, c.start);
    message->ChangeFlags(c.keep, c.set);
    EXPECT_EQ(message->GetFlags(), c.want) << std::hex << c.start << " " << c.keep << " " << c.set;
  }

  Ref<NetMessage> source = new NetMessage(64), copy = new NetMessage(64);
  source->ChangeFlags(0, 0x803F);
  source->SetSerial(9);
  source->SetData("xy", 2);
  copy->CopyFrom(*source);
  // Bits 0x0030 are not taken over: 0x803F arrives as 0x800F.
  EXPECT_EQ(copy->GetFlags(), 0x800F);
  EXPECT_EQ(copy->GetSerial(), 9u);
  EXPECT_EQ(copy->GetDataLength(), 0); // the data is not copied

  Ref<NetMessage> resent = new NetMessage(64);
  // A new message has mark 1. With 0 the pair flag is refused, and one already set is cleared.
  resent->SetFirstSendMark(0);
  NetDatagram::WriteU16(resent->GetHeader() + NetDatagram::FlagsOffset, MSG_PAIR);
  EXPECT_FALSE(resent->SetPairFlag(true));
  EXPECT_EQ(resent->GetFlags() & MSG_PAIR, 0);
  Ref<NetMessage> fresh = new NetMessage(64);
  EXPECT_TRUE(fresh->SetPairFlag(true));
  EXPECT_EQ(fresh->GetFlags() & MSG_PAIR, MSG_PAIR);
}

// The returned 21 differs from the event, so the test can tell that the answer, and not the event,
// is stored as the notification state.
int32_t NetMessageCancelRecorder(NetMessage *, int32_t event, void *context) {
  static_cast<std::vector<int32_t> *>(context)->push_back(event);
  return 21;
}

TEST(NetMessage, CancelCallsTheCallbackUnlessNotificationIs14) {
  std::vector<int32_t> events;
  Ref<NetMessage> quiet = new NetMessage(64);
  quiet->SetCallback(&NetMessageCancelRecorder, 14, &events);
  quiet->Cancel();
  // The message is cancelled in either case; notification 14 only keeps the callback from being
  // called.
  EXPECT_EQ(quiet->GetState(), NetMessageCancelled);
  EXPECT_TRUE(events.empty());

  Ref<NetMessage> told = new NetMessage(64);
  EXPECT_EQ(told->SetCallback(&NetMessageCancelRecorder, 9, &events), 9);
  told->Cancel();
  EXPECT_EQ(events, std::vector<int32_t>{13});
  EXPECT_EQ(told->GetNotificationState(), 21);
  // Without a callback the requested 9 is not kept; the value falls back to 3, as in a new
  // message.
  EXPECT_EQ(told->SetCallback(nullptr, 9, nullptr), 3);
}

TEST(NetMessage, Ordering) {
  Ref<NetMessage> numbered = new NetMessage(64), unnumbered = new NetMessage(64), plain = new NetMessage(64);
  numbered->ChangeFlags(0, MSG_GUARANTEED);
  numbered->SetSerial(7);
  unnumbered->ChangeFlags(0, MSG_GUARANTEED);

  Ref<NetMessage> m = new NetMessage(64);
  // The serial is already known, so it goes into the control field at once and no reference to the
  // predecessor is needed.
  m->SetOrderedAfter(numbered);
  EXPECT_EQ(m->GetFlags(), MSG_GUARANTEED | MSG_ORDERED);
  EXPECT_EQ(m->GetControl2(), 7u);
  EXPECT_EQ(m->GetPredecessor(), nullptr);

  Ref<NetMessage> waiting = new NetMessage(64);
  // No serial yet: the message keeps a reference to its predecessor, and the control field stays 0
  // for now.
  waiting->SetOrderedAfter(unnumbered);
  EXPECT_EQ(waiting->GetPredecessor(), unnumbered.GetRef());
  EXPECT_EQ(waiting->GetControl2(), 0u);

  Ref<NetMessage> unchanged = new NetMessage(64);
  // A message that is not guaranteed cannot be ordered after, so the call changes nothing.
  unchanged->SetOrderedAfter(plain);
  EXPECT_EQ(unchanged->GetFlags(), 0);

  waiting->SetOrderedAfter(nullptr);
  EXPECT_EQ(waiting->GetFlags() & MSG_ORDERED, 0);
  EXPECT_EQ(waiting->GetPredecessor(), nullptr);

  // Without a channel there is no last guaranteed message.
  m->OrderAfterLast();
  // m was ordered after serial 7 above; the call removes that order and does not leave the old one
  // in place.
  EXPECT_EQ(m->GetFlags() & MSG_ORDERED, 0);
  EXPECT_EQ(m->GetPredecessor(), nullptr);
}

} // namespace
