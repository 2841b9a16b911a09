// The voice, speaker and mute-list messages (15, 146, 147, 176, 197 to 199,
// 233) and the integrity, key and data signature messages (116, 117, 184
// to 188, 216): their formats, the bytes of their compressed and array
// items, round trips through transfer, encoding, decoding and the transfer
// back, the refusal of a data object of another class, and the integrity
// answer over a small configuration.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "El/Hooks/serviceHooks.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Network/integrityMessages.hpp"
#include "lib/Network/voiceMessages.hpp"
#include "tests/El/QStream/streamTestSupport.hpp"
#include "tests/lib/Network/networkTransferFixture.hpp"
#include "tests/support/debugCapture.hpp"

namespace voiceintegritytest {

using codectest::Bytes;
using transfertest::TransferFormatRow;

// Ties the message tests to one endpoint and hides the transfer helpers behind short calls. A test
// fills a message object, lets Send turn it into a data object, and then inspects that object or
// its bytes through ItemBytes. Receive goes the opposite way from a data object already at hand,
// and RoundTrip covers the whole path into a second message object. GoogleTest builds a new
// fixture for each test, so no endpoint state carries over from one test to the next.
class VoiceIntegrityMessagesTest : public ::testing::Test {
protected:
  // The caller owns the returned data object, so a reference obtained from it by dynamic_cast
  // lasts only as long as the unique_ptr holds it.
  std::unique_ptr<NetworkMessage> Send(NetworkSimpleObject &from) { return transfertest::TransferSend(endpoint, from); }
  // The items' bytes of a data object, past its type and time.
  Bytes ItemBytes(NetworkMessage &message, int32_t code) {
    // The time is encoded ahead of the items, so it is fixed at zero to match the four zero bytes
    // expected in the head. This changes the caller's message.
    message.time = 0;
    const Bytes bytes = transfertest::TransferEncode(endpoint, message, code);
    // The head is the message type in variable-length groups followed by the time. Building it
    // from the code lets its length vary with the type, and checking it before the cut ensures
    // that the returned bytes start at the first item.
    Bytes head = transfertest::TransferGroups(uint32_t(code));
    transfertest::TransferAppend(head, {0, 0, 0, 0});
    EXPECT_GE(bytes.size(), head.size());
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + long(head.size())), head);
    return Bytes(bytes.begin() + long(head.size()), bytes.end());
  }
  // Starts from a finished data object, with no sending object involved, so a test can supply
  // hand-built or partly defaulted data and check the returned status itself.
  int32_t Receive(NetworkSimpleObject &into, NetworkMessage &message) {
    return transfertest::TransferReceive(endpoint, into, message);
  }
  void RoundTrip(NetworkSimpleObject &from, NetworkSimpleObject &into) {
    transfertest::TransferRoundTrip(endpoint, from, into);
  }

  // Shared by the helpers above; sending, encoding, decoding and receiving within one test
  // therefore go through the same endpoint.
  transfertest::TransferEndpoint endpoint;
};

// Takes ints so that an expected byte list can mix numbers and characters without narrowing
// errors; 'k' becomes 0x6B. Each value keeps just its low eight bits.
Bytes BytesOf(const std::vector<int> &values) {
  Bytes bytes;
  for (int v : values) bytes.push_back(uint8_t(v));
  return bytes;
}
// T has to be named at the call when a braced list is passed, because a template argument cannot
// be deduced from the braces: ArrayOf<int>({7}).
template <class T>
AutoArray<T> ArrayOf(const std::vector<T> &values) {
  AutoArray<T> array;
  for (const T &v : values) array.Add(v);
  return array;
}
// Copies into a vector so that GoogleTest can compare whole arrays with == and print both sides on
// a mismatch. An array of size zero gives an empty vector.
template <class T>
std::vector<T> VectorOf(const AutoArray<T> &array) {
  return std::vector<T>(array.Data(), array.Data() + array.Size());
}

// ---- formats ----

TEST_F(VoiceIntegrityMessagesTest, FormatsHoldTheItemsCompressionsAndDefaults) {
  // Default values shared by the rows below. The casts matter because the value's type is part of
  // what is stored: an int32_t for integer items, a byte array for raw data.
  const NetworkValue zero = int32_t(0), no = false, text = RString(), raw = AutoArray<uint8_t>();
  const std::vector<std::pair<int32_t, std::vector<TransferFormatRow>>> formats = {
      {15,
       {{"player", NDTInteger, NCTNone, zero},
        {"on", NDTBool, NCTNone, no},
        {"creator", NDTInteger, NCTSmallUnsigned, zero},
        {"id", NDTInteger, NCTSmallUnsigned, zero}}},
      {146, {{"list", NDTInt64Array, NCTNone, AutoArray<int64_t>()}}},
      {176, {{"list", NDTIntArray, NCTNone, AutoArray<int>()}}},
      {147, {{"dpnid", NDTInteger, NCTNone, zero}, {"voiceOn", NDTBool, NCTNone, no}}},
      {197,
       {{"publicAddr", NDTInteger, NCTNone, zero},
        {"privateAddr", NDTInteger, NCTNone, zero},
        {"voicePort", NDTInteger, NCTSmallUnsigned, zero},
        {"serverAcc", NDTBool, NCTNone, no},
        {"verNo", NDTInteger, NCTSmallUnsigned, zero}}},
      {198,
       {{"dpnid", NDTInteger, NCTNone, zero},
        {"addr", NDTInteger, NCTNone, zero},
        {"port", NDTInteger, NCTSmallUnsigned, zero}}},
      {199,
       {{"dpnid", NDTInteger, NCTNone, zero},
        {"cookie", NDTInteger, NCTNone, zero},
        {"clientIndex", NDTInteger, NCTSmallUnsigned, zero}}},
      {233, {{"dpnid", NDTInteger, NCTNone, zero}, {"result", NDTBool, NCTNone, no}}},
      {116,
       {{"id", NDTInteger, NCTSmallUnsigned, zero},
        {"type", NDTInteger, NCTSmallUnsigned, zero},
        {"name", NDTString, NCTNone, text},
        {"offset", NDTInteger, NCTSmallUnsigned, zero},
        {"size", NDTInteger, NCTSmallUnsigned, zero}}},
      {117,
       {{"id", NDTInteger, NCTSmallUnsigned, zero},
        {"type", NDTInteger, NCTSmallUnsigned, zero},
        {"answer", NDTInteger, NCTNone, zero}}},
      {184, {{"name", NDTString, NCTNone, text}, {"content", NDTRawData, NCTNone, raw}}},
      {185, {{"list", NDTStringArray, NCTNone, AutoArray<RString>()}}},
      {186, {{"index", NDTInteger, NCTDefault, int32_t(-1)}, {"level", NDTInteger, NCTSmallUnsigned, zero}}},
      {187,
       {{"index", NDTInteger, NCTDefault, int32_t(-1)},
        {"filename", NDTString, NCTNone, text},
        {"keyName", NDTString, NCTNone, text},
        {"keyContent", NDTRawData, NCTNone, raw},
        {"signature", NDTRawData, NCTNone, raw},
        {"hash", NDTRawData, NCTNone, raw}}},
      {188, {{"type", NDTInteger, NCTSmallUnsigned, zero}, {"filename", NDTString, NCTNone, text}}},
      {216, {{"message", NDTRawData, NCTNone, raw}}},
  };
  // The code is streamed into the second check so that a failure names the message type; the loop
  // carries on with the remaining types after a failed EXPECT.
  for (const auto &[code, rows] : formats) {
    transfertest::ExpectCreateFormat(code, rows);
    EXPECT_FALSE(CreateNetworkMessage(code)->CanBeSaved()) << code;
  }
}

// ---- wire facts ----

TEST_F(VoiceIntegrityMessagesTest, CompressedAndArrayItemsHaveTheirBytes) {
  // Addresses raw, the port and the version in unsigned groups: 58390 is
  // 96 C8 03.
  AskConnectVoiceMessage ask;
  ask.publicAddr = 0x0100007F;
  ask.privateAddr = 0x0A00A8C0;
  // Needs two groups of seven bits, the low one first: 2302 = 17 * 128 + 126, giving 126 with the
  // continuation bit (FE) and then 17 (11).
  ask.voicePort = 2302;
  ask.serverAcc = true;
  ask.verNo = VoiceConnectionVersion;
  Bytes want = BytesOf({0x7F, 0, 0, 1, 0xC0, 0xA8, 0, 0x0A, 0xFE, 0x11, 1, 0x96, 0xC8, 0x03});
  EXPECT_EQ(ItemBytes(*Send(ask), NMTAskConnectVoice), want);

  // The mute lists: a count, then eight bytes per 64-bit id, four per
  // player id.
  MuteListMessage mute;
  // The second id has its single set bit above the low 32, so a list cut to 32-bit elements would
  // lose it. In the expected bytes it shows as a 1 in the sixth of its eight bytes.
  mute.list = ArrayOf<int64_t>({1, int64_t(1) << 40});
  want = BytesOf({2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0});
  EXPECT_EQ(ItemBytes(*Send(mute), NMTMuteList), want);
  RemoteMuteListMessage remote;
  remote.list = ArrayOf<int>({7});
  EXPECT_EQ(ItemBytes(*Send(remote), NMTRemoteMuteList), BytesOf({1, 7, 0, 0, 0}));

  // Empty lists come back empty, over a receiver that held something.
  MuteListMessage emptyMute, gotMute;
  // The old element makes the check meaningful: a receiver that skipped an empty list, or appended
  // to what it held, would still have size 1.
  gotMute.list = ArrayOf<int64_t>({5});
  RoundTrip(emptyMute, gotMute);
  EXPECT_EQ(gotMute.list.Size(), 0);
  RemoteMuteListMessage emptyRemote, gotRemote;
  gotRemote.list = ArrayOf<int>({5});
  RoundTrip(emptyRemote, gotRemote);
  EXPECT_EQ(gotRemote.list.Size(), 0);
}

TEST_F(VoiceIntegrityMessagesTest, ADataSignatureAskWithoutItemsAsksForAllAtLevelZero) {
  // Only the type and the time: every item takes its default.
  Bytes bytes = transfertest::TransferGroups(NMTDataSignatureAsk);
  transfertest::TransferAppend(bytes, {0, 0, 0, 0});
  codectest::CodecReceived received = codectest::CodecDecode(endpoint, bytes);
  // Must stop the test on failure, since the decoded message is dereferenced below.
  ASSERT_TRUE(received.decoded);
  DataSignatureAskMessage got;
  // Both values differ from the defaults, so the checks below fail if an absent item leaves the
  // receiver's field as it was. The index has to go from 4 to -1 and the level from 2 to 0.
  got.index = 4;
  got.level = 2;
  EXPECT_EQ(Receive(got, *received.message), TMOK);
  EXPECT_EQ(got.index, -1);
  EXPECT_EQ(got.level, 0);
}

// ---- round trips ----

TEST_F(VoiceIntegrityMessagesTest, EveryMessageObjectSurvivesTheWire) {
  // Each case is a void lambda with its own sender and receiver. A failing ASSERT inside one
  // returns from that lambda alone, so the later cases still run.
  const std::vector<std::pair<const char *, std::function<void()>>> cases = {
      {"SetSpeaker",
       [&] {
         SetSpeakerMessage sent, got;
         sent.player = -17;
         sent.on = true;
         sent.creator = 3;
         // Large enough to need a second group: 900 = 7 * 128 + 4 travels as 84 07, while the
         // creator 3 fits in one byte.
         sent.id = 900;
         RoundTrip(sent, got);
         EXPECT_EQ(got.player, -17);
         EXPECT_TRUE(got.on);
         EXPECT_EQ(got.creator, 3);
         EXPECT_EQ(got.id, 900);
       }},
      {"MuteList",
       [&] {
         MuteListMessage sent, got;
         // Covers a negative id and one whose eight bytes all differ, so a truncated, reordered or
         // wrongly sign-extended element would change the result.
         sent.list = ArrayOf<int64_t>({-1, int64_t(0x7FEDCBA987654321)});
         RoundTrip(sent, got);
         EXPECT_EQ(VectorOf(got.list), (std::vector<int64_t>{-1, int64_t(0x7FEDCBA987654321)}));
       }},
      {"RemoteMuteList",
       [&] {
         RemoteMuteListMessage sent, got;
         sent.list = ArrayOf<int>({7, -8, 1 << 30});
         RoundTrip(sent, got);
         EXPECT_EQ(VectorOf(got.list), (std::vector<int>{7, -8, 1 << 30}));
       }},
      {"VoiceOn",
       [&] {
         VoiceOnMessage sent, got;
         sent.dpnid = 12345;
         sent.voiceOn = true;
         RoundTrip(sent, got);
         EXPECT_EQ(got.dpnid, 12345);
         EXPECT_TRUE(got.voiceOn);
       }},
      {"AskConnectVoice",
       [&] {
         AskConnectVoiceMessage sent, got;
         sent.publicAddr = 0x0100007F;
         // The top bit is set, so this address is negative as an int32_t. It must come back with
         // the same bits, which the uncompressed item allows.
         sent.privateAddr = int32_t(0xFE01A8C0);
         // The highest 16-bit port takes three groups, FF FF 03, and must return as 65535 and not
         // as -1.
         sent.voicePort = 65535;
         sent.serverAcc = true;
         sent.verNo = VoiceConnectionVersion;
         RoundTrip(sent, got);
         EXPECT_EQ(got.publicAddr, 0x0100007F);
         EXPECT_EQ(got.privateAddr, int32_t(0xFE01A8C0));
         EXPECT_EQ(got.voicePort, 65535);
         EXPECT_TRUE(got.serverAcc);
         EXPECT_EQ(got.verNo, VoiceConnectionVersion);
       }},
      {"ConnectVoiceDirect",
       [&] {
         ConnectVoiceDirectMessage sent, got;
         sent.dpnid = 44;
         sent.addr = 0x0100007F;
         sent.port = 2303;
         RoundTrip(sent, got);
         EXPECT_EQ(got.dpnid, 44);
         EXPECT_EQ(got.addr, 0x0100007F);
         EXPECT_EQ(got.port, 2303);
       }},
      {"ConnectVoiceNatNeg",
       [&] {
         ConnectVoiceNatNegMessage sent, got;
         sent.dpnid = 45;
         sent.cookie = int32_t(0xDEADBEEF);
         sent.clientIndex = 1;
         RoundTrip(sent, got);
         EXPECT_EQ(got.dpnid, 45);
         EXPECT_EQ(got.cookie, int32_t(0xDEADBEEF));
         EXPECT_EQ(got.clientIndex, 1);
       }},
      {"NatNegResult",
       [&] {
         NatNegResultMessage sent, got;
         sent.dpnid = 46;
         sent.result = true;
         RoundTrip(sent, got);
         EXPECT_EQ(got.dpnid, 46);
         EXPECT_TRUE(got.result);
       }},
      {"IntegrityQuestion",
       [&] {
         IntegrityQuestionMessage sent, got;
         sent.id = 9;
         sent.type = 2;
         sent.name = "cfg/CfgTest";
         sent.offset = 100;
         sent.size = 2000;
         RoundTrip(sent, got);
         EXPECT_EQ(got.id, 9);
         EXPECT_EQ(got.type, 2);
         EXPECT_STREQ(got.name.Data(), "cfg/CfgTest");
         EXPECT_EQ(got.offset, 100);
         EXPECT_EQ(got.size, 2000);
       }},
      {"IntegrityAnswer",
       [&] {
         IntegrityAnswerMessage sent, got;
         sent.id = 9;
         sent.type = 0;
         sent.answer = int32_t(0xFC891918);
         RoundTrip(sent, got);
         EXPECT_EQ(got.id, 9);
         EXPECT_EQ(got.type, 0);
         EXPECT_EQ(got.answer, int32_t(0xFC891918));
       }},
      {"AcceptedKey",
       [&] {
         DataSignatureKey key, received;
         key.name = "server_key";
         // The bytes start with a zero and wrap past 255, so content treated as a terminated
         // string or as seven-bit text would not survive.
         for (int i = 0; i < 148; ++i) key.key.Add(char(i * 7));
         // Stale content in the receiving key: the final size must be 148, not 149, which shows
         // that receiving replaces the bytes.
         received.key.Add('x');
         // The messages are given pointers to the keys, and the received data lands in the
         // pointed-to object. Both keys must therefore outlive their messages, and the checks look
         // at received, not at got.
         AcceptedKeyMessage sent(&key), got(&received);
         RoundTrip(sent, got);
         EXPECT_TRUE(received.Equals(key));
         EXPECT_EQ(received.key.Size(), 148);
       }},
      {"AdditionalSignedFiles",
       [&] {
         // The empty name in the middle must keep its place, so that the third file does not move
         // up to the second position.
         AutoArray<RString> files = ArrayOf<RString>({"dta\\core.ext", "", "addons\\one.ext"}), received;
         received.Add("old");
         AdditionalSignedFilesMessage sent(&files), got(&received);
         RoundTrip(sent, got);
         ASSERT_EQ(received.Size(), 3);
         EXPECT_STREQ(received[0].Data(), "dta\\core.ext");
         // An empty string may come back with a null Data() or with a pointer to a terminator;
         // both count as empty here.
         EXPECT_TRUE(!received[1].Data() || !*received[1].Data());
         EXPECT_STREQ(received[2].Data(), "addons\\one.ext");
       }},
      {"DataSignatureAsk",
       [&] {
         DataSignatureAskMessage sent, got;
         sent.index = 123456;
         sent.level = 1;
         RoundTrip(sent, got);
         EXPECT_EQ(got.index, 123456);
         EXPECT_EQ(got.level, 1);
       }},
      {"DataSignatureAnswer",
       [&] {
         DataSignatureAnswerMessage sent, got;
         sent.index = 3;
         sent._filename = "addons\\one.ext";
         sent.key.name = "k1";
         // The key, signature and hash get different lengths (148, 128 and 20) and different
         // patterns, so a swap between the three byte arrays cannot pass unnoticed.
         for (int i = 0; i < 148; ++i) sent.key.key.Add(char(255 - i));
         for (int i = 0; i < 128; ++i) sent.signature.Add(char(i * 3 + 1));
         for (int i = 0; i < 20; ++i) sent._hash.Add(char(0x80 + i));
         RoundTrip(sent, got);
         EXPECT_EQ(got.index, 3);
         EXPECT_STREQ(got._filename.Data(), "addons\\one.ext");
         EXPECT_TRUE(got.key.Equals(sent.key));
         EXPECT_EQ(VectorOf(got.signature), VectorOf(sent.signature));
         EXPECT_EQ(VectorOf(got._hash), VectorOf(sent._hash));
       }},
      {"HackedData",
       [&] {
         HackedDataMessage sent, got;
         sent.type = 2;
         sent.filename = "addons\\two.ext";
         RoundTrip(sent, got);
         EXPECT_EQ(got.type, 2);
         EXPECT_STREQ(got.filename.Data(), "addons\\two.ext");
       }},
      {"AntiCheat",
       [&] {
         // A data class without a message object: the packet's bytes come
         // back whole.
         NetworkMessageAntiCheat sent;
         // Starts and ends with a zero byte, so the length has to come from the stored count and
         // not from a terminator.
         sent.message = ArrayOf<uint8_t>({0, 0xFF, 0x10, 0});
         // The sender is already a data object, so the message type is passed explicitly and the
         // result is the decoded data object itself.
         std::unique_ptr<NetworkMessage> got = transfertest::TransferWire(endpoint, sent, NMTAntiCheat);
         ASSERT_NE(got, nullptr);
         EXPECT_EQ(VectorOf(dynamic_cast<NetworkMessageAntiCheat &>(*got).message),
                   (std::vector<uint8_t>{0, 0xFF, 0x10, 0}));
       }},
  };
  for (const auto &[name, run] : cases) {
    SCOPED_TRACE(name);
    run();
  }
}

TEST_F(VoiceIntegrityMessagesTest, TheAnswersKeyTravelsAsKeyNameAndKeyContent) {
  DataSignatureAnswerMessage sent;
  sent.index = -1;
  sent.key.name = "k";
  sent.key.key.Add('\x01');
  sent.key.key.Add('\xFE');
  sent.signature.Add('\x05');
  sent._hash.Add('\x09');
  sent._hash.Add('\x0A');
  std::unique_ptr<NetworkMessage> data = Send(sent);
  // Looks at the data object before encoding, which separates an error in mapping the key's two
  // parts from an error in the byte format. The reference is valid while data holds the object.
  const auto &answer = dynamic_cast<const NetworkMessageDataSignatureAnswer &>(*data);
  EXPECT_STREQ(answer.keyName.Data(), "k");
  EXPECT_EQ(VectorOf(answer.keyContent), (std::vector<uint8_t>{0x01, 0xFE}));
  EXPECT_EQ(VectorOf(answer.signature), (std::vector<uint8_t>{0x05}));
  EXPECT_EQ(VectorOf(answer.hash), (std::vector<uint8_t>{0x09, 0x0A}));
  // Bytes as they travel: the index -1 in signed groups (3), the empty
  // file name, the key's name, and each byte array as a count and its
  // bytes.
  EXPECT_EQ(ItemBytes(*data, NMTDataSignatureAnswer),
            BytesOf({0x03, 0, 'k', 0, 2, 0x01, 0xFE, 1, 0x05, 2, 0x09, 0x0A}));
}

TEST_F(VoiceIntegrityMessagesTest, NullHoldersSendTheEmptyFormAndTakeNothing) {
  // Built without a key to point to. Sending must still produce a valid data object, with an empty
  // name and no content.
  AcceptedKeyMessage key;
  std::unique_ptr<NetworkMessage> data = Send(key);
  const auto &accepted = dynamic_cast<const NetworkMessageAcceptedKey &>(*data);
  EXPECT_TRUE(!accepted.name.Data() || !*accepted.name.Data());
  EXPECT_EQ(accepted.content.Size(), 0);
  // Real content offered to a message that has nowhere to put it: the transfer must report TMOK
  // and drop the data, not fail.
  NetworkMessageAcceptedKey full;
  full.name = "k";
  full.content.Add(1);
  EXPECT_EQ(Receive(key, full), TMOK);

  AdditionalSignedFilesMessage files;
  // Assigning the new result frees the previous data object, so the reference accepted must not be
  // used from here on.
  data = Send(files);
  EXPECT_EQ(dynamic_cast<const NetworkMessageAdditionalSignedFiles &>(*data).list.Size(), 0);
}

// ---- the data class check ----

TEST_F(VoiceIntegrityMessagesTest, ADataObjectOfAnotherClassIsRefusedAfterTheCheckLine) {
  VoiceOnMessage voice;
  voice.dpnid = 5;
  NetworkMessageSetSpeaker other;
  other.player = 9;
  for (const bool sending : {true, false}) {
    // Created inside the loop so that each direction starts with no captured lines; the comparison
    // below then demands exactly one line for sending and one for receiving.
    streamtest::LineCapture lines;
    NetworkMessageContext context = transfertest::TransferContext(endpoint, &other, NMTSetSpeaker, sending);
    EXPECT_EQ(voice.TransferMsg(context), TMBadMessage);
    // The expected text includes the source position and the literal wording of the checked
    // expression, so a change to either in the transfer code has to be repeated here.
    EXPECT_EQ(lines.lines, std::vector<std::string>{
                               "error: lib/network/network(1683) : Assertion failed "
                               "'dynamic_cast<NetworkMessageVoiceOn *>(ctx.GetNetworkMessage())'"});
  }
  // A refusal must come before any item is copied: neither the message object nor the foreign data
  // object may change, in either direction.
  EXPECT_EQ(voice.dpnid, 5);
  EXPECT_EQ(other.player, 9);

  // The hand-written transfers check theirs too.
  DataSignatureKey key;
  key.name = "kept";
  AcceptedKeyMessage accepted(&key);
  DataSignatureAnswerMessage answer;
  answer.index = 4;
  NetworkMessageAntiCheat packet;
  packet.message.Add(1);
  // The list type is spelled out because the two pointers have different classes and share just
  // the base. Here the number of captured lines is checked, not their wording, and only receiving
  // is tried.
  for (NetworkSimpleObject *object : std::initializer_list<NetworkSimpleObject *>{&accepted, &answer}) {
    streamtest::LineCapture lines;
    NetworkMessageContext context = transfertest::TransferContext(endpoint, &packet, NMTAntiCheat, false);
    EXPECT_EQ(object->TransferMsg(context), TMBadMessage);
    EXPECT_EQ(lines.lines.size(), 1u);
  }
  EXPECT_STREQ(key.name.Data(), "kept");
  EXPECT_EQ(answer.index, 4);
}

// ---- the integrity answer ----

// CRC-32 with the polynomial 0x04C11DB7, most significant bit first, from
// 0xFFFFFFFF, the result inverted; one bit at a time.
uint32_t BitwiseCrc(const std::string &bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  // Reading the characters as unsigned char keeps values from 0x80 up from being sign-extended,
  // which would make the conversion to uint32_t set bits beyond the byte.
  for (unsigned char byte : bytes) {
    crc ^= uint32_t(byte) << 24;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
  }
  return ~crc;
}

// Swaps the global checksum functions for the CRC ones and fills the global configuration with two
// small classes, then undoes both. Tests compare CalculateIntegrityAnswer, reached through Answer,
// with values computed directly by CheckValueOf.
class IntegrityAnswerTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Has to be read before the assignment below, or TearDown would put the CRC functions back
    // instead of the earlier ones.
    saved = GParamSumCalculatorFunctions;
    GParamSumCalculatorFunctions = CRCSumCalculatorHook();
    // Only classes whose content enters the check value (access 3) count.
    const char *text = "class CfgTest { access = 3; a = 1; };\nclass CfgOther { access = 3; b = 2; };";
    // Whatever the global configuration held would enter the check value of the whole, so it is
    // emptied before parsing.
    Pars().Clear();
    // A failed parse skips the test body, but GoogleTest still runs TearDown, so the global
    // functions are restored in that case too.
    ASSERT_EQ(Pars().ParseText(text, strlen(text)), LSOK);
  }
  void TearDown() override {
    Pars().Clear();
    GParamSumCalculatorFunctions = saved;
  }
  // The configuration's own check value of an entry (the whole
  // configuration for null).
  static int32_t CheckValueOf(const ParamEntry *entry) {
    // A new calculator for each call, owned here and reset before use, so that no sum carries over
    // from an earlier entry.
    std::unique_ptr<SumCalculator> sum(GParamSumCalculatorFunctions->CreateSumCalculator());
    sum->Reset();
    if (entry)
      entry->CalculateCheckValue(*sum);
    else
      Pars().CalculateCheckValue(*sum);
    return int32_t(sum->GetResult());
  }
  // Sets just the type and name and calls the calculation directly, with no endpoint or transfer
  // involved; the question's other fields stay as constructed.
  static int32_t Answer(int32_t type, const char *name) {
    IntegrityQuestionMessage question;
    question.type = type;
    question.name = name;
    return CalculateIntegrityAnswer(question);
  }

  SumCalculatorFunctions *saved = nullptr;
};

TEST_F(IntegrityAnswerTest, TypeZeroChecksAConfigurationEntryOrTheWhole) {
  // Checks the reference routine against the well-known check input first, and stops if it is
  // wrong, since the comparison below relies on it.
  ASSERT_EQ(BitwiseCrc("123456789"), 0xFC891918u);
  // CfgTest's content: its values' bytes in order, then its name.
  std::string bytes;
  const int32_t access = 3, a = 1;
  // Appends the integers as they lie in memory. On a little-endian machine the input is 03 00 00
  // 00 01 00 00 00 followed by the seven letters of the name without a terminator, 15 bytes in
  // total.
  bytes.append(reinterpret_cast<const char *>(&access), 4);
  bytes.append(reinterpret_cast<const char *>(&a), 4);
  bytes += "CfgTest";
  const int32_t entry = CheckValueOf((Pars() >> "CfgTest").GetPointer());
  EXPECT_EQ(uint32_t(entry), BitwiseCrc(bytes));
  const int32_t whole = CheckValueOf(nullptr);
  // If the two values were equal, the cases below could not tell an answer for the entry from one
  // for the whole configuration.
  ASSERT_NE(whole, entry);

  struct Case {
    int32_t type;
    const char *name;
    int32_t answer;
    bool invalidBase;
  };
  // The base matches in either letter case. A missing or unknown base gives the whole
  // configuration's value and a log line, whereas a known base with an absent entry gives the same
  // value silently. Types 1, 2 and 9 answer 0 even for a name that type 0 resolves.
  const Case cases[] = {
      {0, "cfg/CfgTest", entry, false}, {0, "CFG/CfgTest", entry, false}, {0, "CfgTest", whole, true},
      {0, "abc/CfgTest", whole, true},  {0, "cfg/NoSuch", whole, false},  {1, "cfg/CfgTest", 0, false},
      {2, "cfg/CfgTest", 0, false},     {9, "cfg/CfgTest", 0, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " " << c.name);
    // A new capture for each case, so a message logged for one name cannot satisfy or spoil the
    // check for the next.
    testsupport::DebugCapture log;
    EXPECT_EQ(Answer(c.type, c.name), c.answer);
    EXPECT_EQ(log.Has(std::string("Invalid base in ") + c.name), c.invalidBase);
  }
}

} // namespace voiceintegritytest
