// One million LocalizedChat message objects built, filled with a sender and
// three addressed units (two of them objects), transferred into one data
// object and destroyed, beside the same work on a plain structure holding
// the members as strings and raw pointers. The constructor's heap requests
// are counted apart: it makes none.
#include <benchmark/benchmark.h>

#include "bench/allocationCounter.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Network/messageObjects.hpp"
#include "lib/Objects/object.hpp"

namespace {

constexpr int64_t MobChats = 1000000;

// A plain object with a network id of its own.
class MobThing : public Object {
public:
  explicit MobThing(NetworkId id) : Object(nullptr, CreateObjectId{}), _id(id) {}
  NetworkId GetNetworkId() const override { return _id; }
  void SetNetworkId(const NetworkId &id) override { _id = id; }

private:
  NetworkId _id;
};

struct MobScene {
  MobScene() {
    unit = new AIUnit(nullptr);
    unit->SetAINetworkId({2, 7});
    first = new MobThing({2, 7});
    second = new MobThing({2, 8});
    // The unit is linked elsewhere, as its group links it: the chat's link
    // shares that tracker.
    held = unit.GetRef();
  }
  Ref<AIUnit> unit;
  LLink<AIBrain> held;
  Ref<MobThing> first, second;
  const RString name{"Bob"};
  const RString key{"STR_A"};
};

// Fills a chat of either form: channel, sender, units [first, null,
// second], name and one text.
template <class Chat>
void MobFill(Chat &chat, const MobScene &scene) {
  chat.channel = 2;
  chat.sender = scene.unit.GetRef();
  chat.units.Resize(3);
  chat.units[0] = scene.first.GetRef();
  chat.units[1] = nullptr;
  chat.units[2] = scene.second.GetRef();
  chat.name = scene.name;
  chat.texts.Resize(1);
  chat.texts[0] = LocalizedString(scene.key, LocalizedString::StringtableText);
}

void BM_LocalizedChatMessageObject(benchmark::State &state) {
  InitMsgFormats();
  MobScene scene;
  NetworkMessageLocalizedChat data;
  NetworkMessageContext context(&data, GetNetworkMessageFormat(NMTLocalizedChat), NMCCreate, true);
  {
    AllocationCounter counter;
    for (int i = 0; i < 1000; ++i) {
      LocalizedChatMessage chat;
      benchmark::DoNotOptimize(&chat);
    }
    state.counters["constructorAllocations"] = double(counter.Allocations());
  }
  for (auto _ : state) {
    LocalizedChatMessage chat;
    MobFill(chat, scene);
    benchmark::DoNotOptimize(chat.TransferMsg(context));
  }
}
BENCHMARK(BM_LocalizedChatMessageObject)->Iterations(MobChats);

// The same members as strings and raw pointers, moved by hand.
struct MobPlainChat {
  int32_t channel = 0;
  AIBrain *sender = nullptr;
  AutoArray<NetworkObject *> units;
  RString name;
  AutoArray<LocalizedString> texts;
};

void BM_PlainChatStruct(benchmark::State &state) {
  MobScene scene;
  NetworkMessageLocalizedChat data;
  for (auto _ : state) {
    MobPlainChat chat;
    MobFill(chat, scene);
    data.channel = chat.channel;
    data.sender = chat.sender ? chat.sender->GetAINetworkId() : NetworkId{};
    data.units.Resize(chat.units.Size());
    for (int i = 0; i < chat.units.Size(); ++i)
      data.units[i] = chat.units[i] ? chat.units[i]->GetNetworkId() : NetworkId{};
    data.name = chat.name;
    data.args = chat.texts;
    benchmark::DoNotOptimize(data.units.Data());
  }
}
BENCHMARK(BM_PlainChatStruct)->Iterations(MobChats);

} // namespace
