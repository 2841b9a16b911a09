#pragma once
// A network endpoint for transfers between objects and messages: the
// recording endpoint of the codec tests with test types of its own
// (TransferPairType and up), a map of network objects, and recorders of
// the message handler and of the send of message objects; the round trip of
// a message object through transfer, encoding, decoding and the transfer
// back, and the check of a create-class format against a table of items.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/lib/Network/networkCodecFixture.hpp"

namespace transfertest {

using namespace codectest;

// Codes above the table, so that no type of the table is shadowed.
constexpr int32_t TransferPairType = 240, TransferPersonType = 241, TransferGroupType = 242,
                  TransferValuesType = 243;

// An int and a string; counts its living instances so that a test sees
// every data object freed.
class TransferPairMessage : public NetworkMessage {
public:
  TransferPairMessage() { ++Alive(); }
  ~TransferPairMessage() override { --Alive(); }
  size_t GetSize() const override { return sizeof(*this); }
  static int &Alive() {
    static int alive = 0;
    return alive;
  }
  int32_t value = 0;
  RString text;
};

// The object part and a number, as the test objects transfer themselves.
class TransferObjectMessage : public NetworkMessageNetworkObject {
public:
  size_t GetSize() const override { return sizeof(*this); }
  int32_t hp = 0;
};
class TransferGroupMessage : public TransferObjectMessage {
public:
  size_t GetSize() const override { return sizeof(*this); }
};

// One member of each form the copy operations move, and the nested forms.
enum class TransferMode : int32_t { Off = 0, Hold = 3, Run = 7 };
class TransferValuesMessage : public NetworkMessage {
public:
  size_t GetSize() const override { return sizeof(*this); }
  bool flag = false;
  int32_t count = 0;
  float ratio = 0.0f;
  int32_t mode = 0;
  int64_t big = 0;
  Vector3P place{0, 0, 0};
  Matrix3P turn = M3Identity;
  RString name;
  AutoArray<int> list;
  NetworkId target;
  NetworkNestedMessage owned;
  NetworkNestedMessage embedded;
  AutoArray<NetworkNestedMessage> crowd;
};

// A network object that sends TransferPersonType (or what type says) with
// its object part and "hp". A status other than -1 in answer replaces the
// transfer's result.
class TransferTestObject : public NetworkObject {
public:
  explicit TransferTestObject(NetworkId networkId = {}, int32_t nmType = TransferPersonType)
      : id(networkId), type(nmType) {}
  ObjectId GetObjectId() const override { return ObjectId(); }
  RString GetDebugName() const override { return RString(name.c_str()); }
  NetworkId GetNetworkId() const override { return id; }
  void SetNetworkId(const NetworkId &networkId) override { id = networkId; }
  Vector3P GetPosition() const override { return position; }
  bool IsLocal() const override { return local; }
  void SetLocal(bool isLocal) override { local = isLocal; }
  int32_t GetNMType(int32_t messageClass) const override { return type; }
  int32_t TransferMsg(NetworkMessageContext &context) override {
    ++transfers;
    if (answer != -1) return answer;
    if (const int32_t e = NetworkObject::TransferMsg(context); TransferFailed(e)) return e;
    return TransferItemCode(context, "hp", hp);
  }

  NetworkId id;
  int32_t type;
  Vector3P position{0, 0, 0};
  bool local = true;
  int32_t hp = 0;
  int32_t answer = -1;
  int transfers = 0;
  std::string name = "probe";
};
class TransferTestPerson : public TransferTestObject {
public:
  using TransferTestObject::TransferTestObject;
};
class TransferTestGroup : public TransferTestObject {
public:
  explicit TransferTestGroup(NetworkId networkId = {}) : TransferTestObject(networkId, TransferGroupType) {}
};

// What the handler was given; the data object itself is not kept, so that
// the tests see it freed.
struct TransferDelivered {
  int32_t from, type, time, value;
  std::string text;
};
struct TransferSentObject {
  int32_t to, type, flags, time;
  NetworkMessage *message;
};

class TransferEndpoint : public CodecEndpoint {
public:
  TransferEndpoint() {
    pair.Add("value", NDTInteger, NCTNone, int32_t(0));
    pair.Add("text", NDTString, NCTNone, RString());
    pair.SetItemOffset("value", &TransferPairMessage::value);
    pair.SetItemOffset("text", &TransferPairMessage::text);
    for (NetworkMessageFormat *format : {&person, &group}) {
      NetworkMessageNetworkObject::CreateFormat(*format);
      NetworkMessageNetworkObject::BindMembers(*format);
      format->Add("hp", NDTInteger, NCTSmallUnsigned, int32_t(0));
      format->SetItemOffset("hp", &TransferObjectMessage::hp);
    }
    values.Add("flag", NDTBool, NCTNone, false);
    values.Add("count", NDTInteger, NCTNone, int32_t(0));
    values.Add("ratio", NDTFloat, NCTNone, 0.0f);
    values.Add("mode", NDTInteger, NCTNone, int32_t(0));
    values.Add("big", NDTInt64, NCTNone, int64_t(0));
    values.Add("place", NDTVector, NCTNone, VZero);
    values.Add("turn", NDTMatrix, NCTNone, M3Identity);
    values.Add("name", NDTString, NCTNone, RString());
    values.Add("list", NDTIntArray, NCTNone, AutoArray<int>());
    values.Add("target", NDTRef, NCTNone, NetworkId{});
    values.Add("owned", NDTObjectOrNull, NCTNone, NetworkNestedMessage{TransferPersonType, nullptr});
    values.Add("embedded", NDTObject, NCTNone, NetworkNestedMessage{TransferPersonType, nullptr});
    values.Add("crowd", NDTObjectArray, NCTNone, NetworkNestedMessage{TransferPersonType, nullptr});
    values.SetItemOffset("flag", &TransferValuesMessage::flag);
    values.SetItemOffset("count", &TransferValuesMessage::count);
    values.SetItemOffset("ratio", &TransferValuesMessage::ratio);
    values.SetItemOffset("mode", &TransferValuesMessage::mode);
    values.SetItemOffset("big", &TransferValuesMessage::big);
    values.SetItemOffset("place", &TransferValuesMessage::place);
    values.SetItemOffset("turn", &TransferValuesMessage::turn);
    values.SetItemOffset("name", &TransferValuesMessage::name);
    values.SetItemOffset("list", &TransferValuesMessage::list);
    values.SetItemOffset("target", &TransferValuesMessage::target);
    values.SetItemOffset("owned", &TransferValuesMessage::owned);
    values.SetItemOffset("embedded", &TransferValuesMessage::embedded);
    values.SetItemOffset("crowd", &TransferValuesMessage::crowd);
  }

  const NetworkMessageFormat *GetFormat(int32_t type) const override {
    switch (type) {
    case TransferPairType: return &pair;
    case TransferPersonType: return &person;
    case TransferGroupType: return &group;
    case TransferValuesType: return &values;
    default: return CodecEndpoint::GetFormat(type);
    }
  }
  std::unique_ptr<NetworkMessage> CreateMessage(int32_t type) const override {
    switch (type) {
    case TransferPairType: return std::make_unique<TransferPairMessage>();
    case TransferPersonType: return std::make_unique<TransferObjectMessage>();
    case TransferGroupType: return std::make_unique<TransferGroupMessage>();
    case TransferValuesType: return std::make_unique<TransferValuesMessage>();
    default: return CodecEndpoint::CreateMessage(type);
    }
  }
  NetworkObject *GetObject(const NetworkId &id) const override {
    if (id.creator == 0) return nullptr;
    const auto found = objects.find({id.creator, id.id});
    return found == objects.end() ? nullptr : found->second;
  }
  void OnMessage(int32_t from, NetworkMessage *message, int32_t type) override {
    TransferDelivered entry{from, type, message->time, 0, {}};
    if (const auto *p = dynamic_cast<const TransferPairMessage *>(message)) {
      entry.value = p->value;
      entry.text = p->text.Data();
    }
    delivered.push_back(entry);
    if (onMessage) onMessage(from, message, type);
  }
  int32_t SendNetworkMessage(int32_t to, NetworkMessage *message, int32_t type, int32_t flags) override {
    sentObjects.push_back({to, type, flags, message->time, message});
    if (onSend) onSend(message);
    return sendAnswer;
  }
  int32_t CurrentTimeMs() const override { return now; }

  void Know(TransferTestObject &object) { objects[{object.id.creator, object.id.id}] = &object; }

  NetworkMessageFormat pair, person, group, values;
  std::map<std::pair<int32_t, int32_t>, NetworkObject *> objects;
  std::vector<TransferDelivered> delivered;
  std::vector<TransferSentObject> sentObjects;
  std::function<void(int32_t, NetworkMessage *, int32_t)> onMessage;
  std::function<void(NetworkMessage *)> onSend;
  int32_t sendAnswer = NetworkSendFailed;
  int32_t now = 50000;
};

// The unsigned 7-bit groups of a number, least significant first.
inline Bytes TransferGroups(uint32_t value) {
  Bytes bytes;
  do {
    uint8_t group = uint8_t(value & 0x7F);
    value >>= 7;
    if (value) group |= 0x80;
    bytes.push_back(group);
  } while (value);
  return bytes;
}
inline void TransferAppend(Bytes &to, const Bytes &more) { to.insert(to.end(), more.begin(), more.end()); }
// A raw little-endian 32-bit number.
inline Bytes TransferRaw32(int32_t value) {
  const auto u = uint32_t(value);
  return {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
}
// The items of a TransferPairType message: the value raw, the text ended
// by a zero.
inline Bytes TransferPairItems(int32_t value, const std::string &text) {
  Bytes bytes = TransferRaw32(value);
  bytes.insert(bytes.end(), text.begin(), text.end());
  bytes.push_back(0);
  return bytes;
}

// ---- message objects through an endpoint ----

// A context over the message with the endpoint's format of the type.
inline NetworkMessageContext TransferContext(TransferEndpoint &endpoint, NetworkMessage *message, int32_t type,
                                             bool sending) {
  NetworkMessageContext context(message, endpoint.GetFormat(type), NMCCreate, sending);
  context.SetComponent(&endpoint);
  return context;
}
// The object transferred into a new data object of its type; the result
// goes to code when asked for, else it is expected to be TMOK.
inline std::unique_ptr<NetworkMessage> TransferSend(TransferEndpoint &endpoint, NetworkSimpleObject &from,
                                                    int32_t *code = nullptr) {
  const int32_t type = from.GetNMType(NMCCreate);
  std::unique_ptr<NetworkMessage> message = endpoint.CreateMessage(type);
  NetworkMessageContext context = TransferContext(endpoint, message.get(), type, true);
  const int32_t result = from.TransferMsg(context);
  if (code)
    *code = result;
  else
    EXPECT_EQ(result, TMOK);
  return message;
}
// The bytes the endpoint sends for the data object.
inline Bytes TransferEncode(TransferEndpoint &endpoint, NetworkMessage &message, int32_t type) {
  endpoint.sent.clear();
  EXPECT_GE(endpoint.EncodeMessage(3, message, type, 0), 0);
  return endpoint.sent.empty() ? Bytes() : endpoint.sent.back().bytes;
}
// The data object encoded and decoded again, as a peer receives it; null
// when nothing was sent.
inline std::unique_ptr<NetworkMessage> TransferWire(TransferEndpoint &endpoint, NetworkMessage &message,
                                                    int32_t type) {
  const Bytes bytes = TransferEncode(endpoint, message, type);
  if (bytes.empty()) return nullptr;
  CodecReceived received = CodecDecode(endpoint, bytes);
  EXPECT_TRUE(received.decoded);
  return std::move(received.message);
}
inline int32_t TransferReceive(TransferEndpoint &endpoint, NetworkSimpleObject &into, NetworkMessage &message) {
  NetworkMessageContext context = TransferContext(endpoint, &message, into.GetNMType(NMCCreate), false);
  return into.TransferMsg(context);
}
// Send, encode, decode and receive into the other object.
inline void TransferRoundTrip(TransferEndpoint &endpoint, NetworkSimpleObject &from, NetworkSimpleObject &into) {
  std::unique_ptr<NetworkMessage> sent = TransferSend(endpoint, from);
  std::unique_ptr<NetworkMessage> received = TransferWire(endpoint, *sent, from.GetNMType(NMCCreate));
  ASSERT_NE(received, nullptr);
  EXPECT_EQ(TransferReceive(endpoint, into, *received), TMOK);
}

// The steps above over one endpoint, for the fixtures of message families.
template <class Endpoint>
class TransferSteps {
public:
  NetworkMessageContext Context(NetworkMessage *message, int32_t type, bool sending) {
    return TransferContext(endpoint, message, type, sending);
  }
  std::unique_ptr<NetworkMessage> Send(NetworkSimpleObject &from, int32_t *code = nullptr) {
    return TransferSend(endpoint, from, code);
  }
  Bytes Encode(NetworkMessage &message, int32_t type) { return TransferEncode(endpoint, message, type); }
  std::unique_ptr<NetworkMessage> Wire(NetworkMessage &message, int32_t type) {
    return TransferWire(endpoint, message, type);
  }
  int32_t Receive(NetworkSimpleObject &into, NetworkMessage &message) {
    return TransferReceive(endpoint, into, message);
  }
  void RoundTrip(NetworkSimpleObject &from, NetworkSimpleObject &into) { TransferRoundTrip(endpoint, from, into); }

  Endpoint endpoint;
};

// ---- formats ----

// One item of a format as a test's table gives it; the value is the
// default of a plain item (texts and arrays are expected empty).
struct TransferFormatRow {
  const char *name;
  NetworkDataType type;
  NetworkCompressionType compression;
  NetworkValue value;
};

template <class T>
bool TransferSameValue(const NetworkValue &value, const NetworkValue &expected) {
  const T *a = std::get_if<T>(&value), *b = std::get_if<T>(&expected);
  return a && b && *a == *b;
}
// Whether the item's default is the row's: the same plain value, or an
// empty text or array (a localized text of the same kind).
inline bool TransferSameDefault(const NetworkValue &value, const NetworkValue &expected) {
  if (value.index() != expected.index()) return false;
  if (const auto *text = std::get_if<RString>(&value)) return !text->Data() || !*text->Data();
  if (const auto *list = std::get_if<AutoArray<int>>(&value)) return list->Size() == 0;
  if (const auto *list = std::get_if<AutoArray<float>>(&value)) return list->Size() == 0;
  if (const auto *list = std::get_if<AutoArray<LocalizedString>>(&value)) return list->Size() == 0;
  if (const auto *list = std::get_if<AutoArray<RString>>(&value)) return list->Size() == 0;
  if (const auto *list = std::get_if<AutoArray<uint8_t>>(&value)) return list->Size() == 0;
  if (const auto *list = std::get_if<AutoArray<NetworkRecord16>>(&value)) return list->Size() == 0;
  if (const auto *text = std::get_if<LocalizedString>(&value))
    return (!text->text.Data() || !*text->text.Data()) && text->kind == std::get<LocalizedString>(expected).kind;
  if (const auto *time = std::get_if<Time>(&value)) return time->Ms() == std::get<Time>(expected).Ms();
  if (const auto *list = std::get_if<AutoArray<int64_t>>(&value)) return list->Size() == 0;
  if (const auto *list = std::get_if<AutoArray<NetworkId>>(&value)) return list->Size() == 0;
  if (const auto *list = std::get_if<AutoArray<SentenceWord>>(&value)) return list->Size() == 0;
  return TransferSameValue<bool>(value, expected) || TransferSameValue<int32_t>(value, expected) ||
         TransferSameValue<int64_t>(value, expected) || TransferSameValue<float>(value, expected) ||
         TransferSameValue<Vector3P>(value, expected) || TransferSameValue<Matrix3P>(value, expected) ||
         TransferSameValue<NetworkId>(value, expected);
}

// The registry's format of a code against the rows: a create-class type
// whose data class names the code, the rows' items in order with their
// data types and compressions, no error weight, every item bound, and the
// defaults of the rows. A nested item's default is not compared: nested
// (when given) checks it.
inline void ExpectCreateFormat(int32_t code, const std::vector<TransferFormatRow> &rows,
                               const std::function<void(const NetworkFormatItem &)> &nested = {}) {
  SCOPED_TRACE(code);
  EXPECT_EQ(GetNetworkMessageTypeInfo(code).formatClass, NMCCreate);
  const NetworkMessageFormat *format = GetNetworkMessageFormat(code);
  ASSERT_NE(format, nullptr);
  ASSERT_EQ(format->Size(), int(rows.size()));
  const std::unique_ptr<NetworkMessage> message = CreateNetworkMessage(code);
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->GetNMType(), code);
  for (size_t i = 0; i < rows.size(); ++i) {
    const NetworkFormatItem &item = (*format)[int(i)];
    SCOPED_TRACE(rows[i].name);
    EXPECT_STREQ(item.name.Data(), rows[i].name);
    EXPECT_EQ(item.type, rows[i].type);
    EXPECT_EQ(item.compression, rows[i].compression);
    EXPECT_EQ(item.errorType, NetworkErrorType::None);
    EXPECT_EQ(item.errorCoef, 0.0f);
    EXPECT_TRUE(item.IsBound());
    if (item.type == NDTObject || item.type == NDTObjectOrNull || item.type == NDTObjectArray) {
      if (nested) nested(item);
    } else {
      EXPECT_TRUE(TransferSameDefault(item.defaultValue, rows[i].value));
    }
  }
}

} // namespace transfertest
