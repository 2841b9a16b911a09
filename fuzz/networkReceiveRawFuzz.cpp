// Received blocks through the receive entry of an endpoint with three test
// types (numbers, texts, and an object message that nests an array of
// object messages). Every delivered object message is transferred into
// test objects: the object part, then the nested array into an array of
// objects of a length the input picks. Every data object must be freed by
// the end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/Network/networkComponent.hpp"

namespace {

// Feeds one block through RecvFuzzEndpoint, which supplies the formats, creates the data objects
// and handles delivery for four type codes. ReceiveRawMessage takes the block, OnMessage transfers
// squad and member messages into RecvFuzzObject instances and defers the first of them once, and
// DispatchQueuedMessages then works on the queue. The count kept by RecvFuzzCounted must be back
// at zero once the endpoint is gone.
constexpr int32_t RecvFuzzNumbers = 240, RecvFuzzTexts = 241, RecvFuzzSquad = 242, RecvFuzzMember = 243;

int &RecvFuzzAlive() {
  // Lives as long as the process and is not reset between inputs, so each run relies on the one
  // before having ended at zero.
  static int alive = 0;
  return alive;
}

// Counts its living instances.
template <class Base>
class RecvFuzzCounted : public Base {
public:
  RecvFuzzCounted() { ++RecvFuzzAlive(); }
  // The override compiles only if Base has a virtual destructor, so deleting through a
  // NetworkMessage pointer lowers the count too.
  ~RecvFuzzCounted() override { --RecvFuzzAlive(); }
  size_t GetSize() const override { return sizeof(*this); }
};

struct RecvFuzzNumbersData : NetworkMessage {
  int32_t a = 0;
  AutoArray<int> b;
};
struct RecvFuzzTextsData : NetworkMessage {
  RString s;
  AutoArray<RString> list;
};
struct RecvFuzzSquadData : NetworkMessageNetworkObject {
  int32_t hp = 0;
  AutoArray<NetworkNestedMessage> crowd;
};

class RecvFuzzObject : public NetworkObject {
public:
  ObjectId GetObjectId() const override { return ObjectId(); }
  NetworkId GetNetworkId() const override { return id; }
  void SetNetworkId(const NetworkId &networkId) override { id = networkId; }
  Vector3P GetPosition() const override { return VZero; }
  bool IsLocal() const override { return false; }
  void SetLocal(bool) override {}
  // Whatever the argument, the answer is the member type, the same one the crowd item names for
  // its elements.
  int32_t GetNMType(int32_t) const override { return RecvFuzzMember; }
  int32_t TransferMsg(NetworkMessageContext &context) override {
    // The base part goes first, and its failure code is returned before hp is touched.
    if (const int32_t e = NetworkObject::TransferMsg(context); TransferFailed(e)) return e;
    return TransferItemCode(context, "hp", hp);
  }
  NetworkId id;
  int32_t hp = 0;
};

class RecvFuzzEndpoint : public NetworkComponent {
public:
  RecvFuzzEndpoint() {
    numbers.Add("a", NDTInteger, NCTSmallUnsigned, int32_t(0));
    numbers.Add("b", NDTIntArray, NCTDefault, AutoArray<int>());
    numbers.SetItemOffset("a", &RecvFuzzNumbersData::a);
    numbers.SetItemOffset("b", &RecvFuzzNumbersData::b);
    texts.Add("s", NDTString, NCTNone, RString());
    texts.Add("list", NDTStringArray, NCTDefault, AutoArray<RString>());
    texts.SetItemOffset("s", &RecvFuzzTextsData::s);
    texts.SetItemOffset("list", &RecvFuzzTextsData::list);
    for (NetworkMessageFormat *format : {&squad, &member}) {
      NetworkMessageNetworkObject::CreateFormat(*format);
      NetworkMessageNetworkObject::BindMembers(*format);
      format->Add("hp", NDTInteger, NCTSmallUnsigned, int32_t(0));
      format->SetItemOffset("hp", &RecvFuzzSquadData::hp);
    }
    // Added after the loop so that member stays without it: both types share RecvFuzzSquadData,
    // but a member cannot nest a further crowd. The default carries the element type 243 and no
    // message.
    squad.Add("crowd", NDTObjectArray, NCTNone, NetworkNestedMessage{RecvFuzzMember, nullptr});
    squad.SetItemOffset("crowd", &RecvFuzzSquadData::crowd);
  }
  const NetworkMessageFormat *GetFormat(int32_t type) const override {
    switch (type) {
    case RecvFuzzNumbers: return &numbers;
    case RecvFuzzTexts: return &texts;
    case RecvFuzzSquad: return &squad;
    case RecvFuzzMember: return &member;
    default: return nullptr;
    }
  }
  // Has to know the same codes as GetFormat, and each class made here must hold the members that
  // the format of its code was bound to.
  std::unique_ptr<NetworkMessage> CreateMessage(int32_t type) const override {
    switch (type) {
    case RecvFuzzNumbers: return std::make_unique<RecvFuzzCounted<RecvFuzzNumbersData>>();
    case RecvFuzzTexts: return std::make_unique<RecvFuzzCounted<RecvFuzzTextsData>>();
    case RecvFuzzSquad:
    case RecvFuzzMember: return std::make_unique<RecvFuzzCounted<RecvFuzzSquadData>>();
    default: return nullptr;
    }
  }
  void OnMessage(int32_t from, NetworkMessage *message, int32_t type) override {
    const NetworkMessageFormat *format = GetFormat(type);
    if (!format || (type != RecvFuzzSquad && type != RecvFuzzMember)) return;
    // objects is the first input byte: 17 gives class 2 here and, as 17 % 9 is 8, a crowd of all
    // eight pool entries below; 9 gives class 0 and an empty crowd.
    NetworkMessageContext context(message, format, NetworkMessageClass(objects % 3), false);
    context.SetComponent(this);
    RecvFuzzObject squadObject;
    (void)squadObject.TransferMsg(context);
    AutoArray<RecvFuzzObject *> crowd;
    RecvFuzzObject pool[8];
    // The remainder is at most 8, which keeps i inside pool; the two numbers have to change
    // together.
    for (int i = 0; i < objects % 9; ++i) crowd.Add(&pool[i]);
    (void)context.TransferObjects("crowd", crowd);
    // Deferred and dispatched again: the queue holds its own reference.
    if (deferOnce) {
      // Cleared before the message is queued, so that its second delivery does not queue it once
      // more.
      deferOnce = false;
      DeferMessage(from, message, type);
    }
  }

  NetworkMessageFormat numbers, texts, squad, member;
  int objects = 0;
  bool deferOnce = true;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  return FuzzWithQuietFrame(0, [&] {
    {
      // The inner block destroys the endpoint, along with anything it still holds, before the
      // count is read.
      RecvFuzzEndpoint endpoint;
      // Set before receiving, because OnMessage reads it.
      endpoint.objects = data[0];
      NetworkMessageRaw raw(data + 1, int(size - 1));
      endpoint.ReceiveRawMessage(3, raw);
      if (raw.GetPos() < 0 || raw.GetPos() > raw.GetSize()) std::abort();
      endpoint.DispatchQueuedMessages();
    }
    if (RecvFuzzAlive() != 0) std::abort();
  });
}
