/*
 * Records what a component would send and turns the recorded bytes back into messages, so a test
 * can check both directions in one process. A test passes a message to EncodeMessage, SendMsg
 * copies the finished bytes into sent, and CodecDecode reads such bytes back through
 * CreateMessage, GetFormat and DecodeMessage. Queued messages leave just their type in one of two
 * lists. The formats are built once in the endpoint's constructor and shared by encoding and
 * decoding.
 */
#pragma once
// A recording endpoint with formats of its own for the test types 5, 6 and
// 7 (the table's for the other codes), and the decoding of sent bytes as
// the receive entry reads them.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "lib/Network/networkComponent.hpp"

namespace codectest {

constexpr int32_t CodecProbeType = 5, CodecTextType = 6, CodecSelfType = 7;

// The data class of type 5: one item of each form the encoder composes.
class CodecProbeMessage : public NetworkMessage {
public:
  size_t GetSize() const override { return sizeof(*this); }
  int32_t id = 0;
  // Starts at 0.0 while the format's default is 0.25, so a test can tell an untouched member from
  // one that received its default.
  float ratio = 0.0f;
  RString name;
  Vector3P position{6400, 500, 6400};
  AutoArray<int> list;
  NetworkNestedMessage inner;
  AutoArray<NetworkNestedMessage> texts;
  NetworkFormatSpecs data;
};

// Type 6: one text without a table; type 7: a number and itself nested.
class CodecTextMessage : public NetworkMessage {
public:
  size_t GetSize() const override { return sizeof(*this); }
  RString text;
};
class CodecSelfMessage : public NetworkMessage {
public:
  size_t GetSize() const override { return sizeof(*this); }
  int32_t n = 0;
  NetworkNestedMessage self;
};

struct CodecSent {
  std::vector<uint8_t> bytes;
  int32_t to;
  int32_t flags;
};

class CodecEndpoint : public NetworkComponent {
public:
  CodecEndpoint() {
    probe.Add("id", NDTInteger, NCTDefault, int32_t(0));
    probe.Add("ratio", NDTFloat, NCTFloat0To1, 0.25f);
    probe.Add("name", NDTString, NCTDefault, RString());
    probe.Add("position", NDTVector, NCTVectorPosition, Vector3P(6400, 500, 6400));
    probe.Add("list", NDTIntArray, NCTDefault, AutoArray<int>());
    // The default names type 6 but holds no message, which is how an absent nested object is
    // written.
    probe.Add("inner", NDTObjectOrNull, NCTNone, NetworkNestedMessage{CodecTextType, nullptr});
    probe.Add("texts", NDTObjectArray, NCTNone, NetworkNestedMessage{CodecTextType, nullptr});
    probe.Add("data", NDTData, NCTNone, NetworkFormatSpecs());
    // These member pointers fit CodecProbeMessage alone, so CreateMessage must go on making that
    // class for type 5. Items are bound by name after they have been added.
    probe.SetItemOffset("id", &CodecProbeMessage::id);
    probe.SetItemOffset("ratio", &CodecProbeMessage::ratio);
    probe.SetItemOffset("name", &CodecProbeMessage::name);
    probe.SetItemOffset("position", &CodecProbeMessage::position);
    probe.SetItemOffset("list", &CodecProbeMessage::list);
    probe.SetItemOffset("inner", &CodecProbeMessage::inner);
    probe.SetItemOffset("texts", &CodecProbeMessage::texts);
    probe.SetItemOffset("data", &CodecProbeMessage::data);
    text.Add("text", NDTString, NCTNone, RString());
    text.SetItemOffset("text", &CodecTextMessage::text);
    self.Add("n", NDTInteger, NCTSmallUnsigned, int32_t(0));
    // The format refers to its own type through a null nested message, so building it does not
    // recurse.
    self.Add("self", NDTObject, NCTNone, NetworkNestedMessage{CodecSelfType, nullptr});
    self.SetItemOffset("n", &CodecSelfMessage::n);
    self.SetItemOffset("self", &CodecSelfMessage::self);
  }

  const NetworkMessageFormat *GetFormat(int32_t type) const override {
    // Keep these cases in step with CreateMessage: CodecDecode makes a message of a type and then
    // dereferences that type's format without a null check.
    switch (type) {
    case CodecProbeType: return &probe;
    case CodecTextType: return &text;
    case CodecSelfType: return &self;
    default: return NetworkComponent::GetFormat(type);
    }
  }
  std::unique_ptr<NetworkMessage> CreateMessage(int32_t type) const override {
    switch (type) {
    case CodecProbeType: return std::make_unique<CodecProbeMessage>();
    case CodecTextType: return std::make_unique<CodecTextMessage>();
    case CodecSelfType: return std::make_unique<CodecSelfMessage>();
    default: return NetworkComponent::CreateMessage(type);
    }
  }
  // Copies the bytes, because raw belongs to the caller. The id is the count after the append, so
  // the first message gets 1, the number the tests expect back from EncodeMessage.
  bool SendMsg(int32_t to, NetworkMessageRaw &raw, int32_t &messageId, int32_t flags) override {
    // A refused send records nothing and leaves messageId as the caller set it.
    if (refuse) return false;
    sent.push_back({std::vector<uint8_t>(raw.GetData(), raw.GetData() + raw.GetSize()), to, flags});
    messageId = int32_t(sent.size());
    return true;
  }
  // Notes the type alone; the message pointer is neither kept nor released here.
  bool EnqueueMsg(int32_t to, NetworkMessage *message, int32_t type) override {
    guaranteed.push_back(type);
    return true;
  }
  bool EnqueueMsgNonGuaranteed(int32_t to, NetworkMessage *message, int32_t type) override {
    other.push_back(type);
    return true;
  }
  const char *FindPlayerName(int32_t player) const override { return player == 2 ? "Second" : nullptr; }
  // A constant with four different bytes, so the byte order shows wherever this time is written.
  int32_t CurrentTimeMs() const override { return 0x11223344; }

  // GetFormat hands out the addresses of these members, so the pointers last no longer than the
  // endpoint.
  NetworkMessageFormat probe, text, self;
  std::vector<CodecSent> sent;
  std::vector<int32_t> guaranteed, other;
  bool refuse = false;
};

// A reader over bytes that reads the type and time itself, as the receive
// entry does, and decodes the rest into a new data object of the type.
struct CodecReceived {
  std::unique_ptr<NetworkMessage> message;
  // Stays false when the type has no data class; message is then null.
  bool decoded = false;
};
inline CodecReceived CodecDecode(CodecEndpoint &endpoint, const std::vector<uint8_t> &bytes) {
  NetworkMessageRaw raw(bytes.data(), int(bytes.size()));
  uint32_t type = 0;
  int32_t time = 0;
  // EXPECT rather than ASSERT, since ASSERT needs a function that returns void. The two reads must
  // come in this order and leave the position at the first item, where DecodeMessage starts.
  EXPECT_TRUE(raw.ReadUnsignedGroups(type));
  EXPECT_TRUE(raw.ReadBytes(&time, 4));
  CodecReceived received;
  received.message = endpoint.CreateMessage(int32_t(type));
  if (!received.message) return received;
  received.message->time = time;
  received.decoded =
      endpoint.DecodeMessage(*received.message, raw, *endpoint.GetFormat(int32_t(type)), int32_t(type));
  return received;
}

inline std::unique_ptr<CodecProbeMessage> CodecFilledProbe() {
  auto message = std::make_unique<CodecProbeMessage>();
  message->time = 0x01020304;
  message->id = -1;
  message->ratio = 0.5f;
  message->name = RString("HandGrenade");
  message->data = NetworkFormatSpecs(NDTInteger, NCTDefault);
  // The value must be created before GetInt is written through on the next line.
  EXPECT_TRUE(message->data.CreateValue());
  *message->data.GetInt() = -1;
  return message;
}

using Bytes = std::vector<uint8_t>;

} // namespace codectest
