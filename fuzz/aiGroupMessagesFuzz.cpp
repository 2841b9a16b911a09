// A group's network messages as a peer may send them: a creation message
// (78) with every item from the input (the centre named by a known, an
// unknown or no id, any number, waypoints of any content and nesting,
// synchronisation indices of any value, any role), made into a group on
// this machine; then updates (79) with references to known, foreign and
// unknown subgroups and units, values out of every range and any current
// waypoint, applied to the created group and to a local group of the
// fixture. Each group then answers its errors and its consistency check.
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/AI/aiGroupMessages.hpp"
#include "lib/AI/aiMission.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/AI/aiWaypointMessages.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Network/networkMessage.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace {

using GrpFuzzKey = std::pair<int32_t, int32_t>;

// The network objects, centres and brains the peer may name.
class GrpFuzzRegistry : public NetworkManager {
public:
  NetworkObject *GetNetworkObject(const NetworkId &id) const override { return Find(objects, id); }
  AICenter *GetNetworkCenter(const NetworkId &id) const override { return Find(centers, id); }
  AIBrain *GetNetworkBrain(const NetworkId &id) const override { return Find(brains, id); }
  void RegisterObject(NetworkObject *object) override {
    const NetworkId id = object->GetNetworkId();
    objects[{id.creator, id.id}] = object;
  }
  int32_t GetClientState() const override { return state; }
  template <class T>
  static T *Find(const std::map<GrpFuzzKey, T *> &map, const NetworkId &id) {
    const auto found = map.find({id.creator, id.id});
    return found == map.end() ? nullptr : found->second;
  }
  std::map<GrpFuzzKey, NetworkObject *> objects;
  std::map<GrpFuzzKey, AICenter *> centers;
  std::map<GrpFuzzKey, AIBrain *> brains;
  int32_t state = 0;
};

// An id the fixture knows (centre 1:1, subgroups 1:10.., units 1:20..,
// the other group's 1:30..), an unknown one or none.
NetworkId GrpFuzzId(FuzzBytes &in) {
  const uint8_t pick = in.Byte();
  switch (pick % 6) {
  case 0: return NetworkId{};
  case 1: return NetworkId{1, 1};
  case 2: return NetworkId{1, 10 + in.Byte() % 3};
  case 3: return NetworkId{1, 20 + in.Byte() % 3};
  case 4: return NetworkId{1, 30 + in.Byte() % 2};
  default: return NetworkId{in.Int(), in.Int()};
  }
}

int32_t GrpFuzzInt(FuzzBytes &in) { return in.Byte() % 2 ? int32_t(int(in.Byte()) - 8) : in.Int(); }

// Every item of a message's format from the input; a nested item gets a
// message of its type (or none, or one of another type) filled likewise.
void GrpFuzzFill(FuzzBytes &in, NetworkMessage &message, int32_t type, int depth);

NetworkNestedMessage GrpFuzzNested(FuzzBytes &in, int32_t type, int depth) {
  NetworkNestedMessage nested;
  const uint8_t pick = in.Byte() % 8;
  if (pick == 0 || depth > 2) return nested;
  nested.type = pick == 1 ? int32_t(in.Byte()) : type;
  nested.message = CreateNetworkMessage(nested.type);
  if (nested.message) GrpFuzzFill(in, *nested.message, nested.type, depth + 1);
  return nested;
}

template <class T>
void GrpFuzzSet(NetworkMessageContext &send, const NetworkFormatItem &item, T value) {
  (void)send.Transfer(item.name.Data(), value);
}

void GrpFuzzFill(FuzzBytes &in, NetworkMessage &message, int32_t type, int depth) {
  const NetworkMessageFormat *format = GetNetworkMessageFormat(type);
  if (!format) return;
  NetworkMessageContext send(&message, format, NMCCreate, true);
  for (int i = 0; i < format->Size(); ++i) {
    const NetworkFormatItem &item = (*format)[i];
    switch (item.type) {
    case NDTBool: GrpFuzzSet(send, item, bool(in.Byte() & 1)); break;
    case NDTInteger: GrpFuzzSet(send, item, GrpFuzzInt(in)); break;
    case NDTFloat: GrpFuzzSet(send, item, in.EdgeFloat()); break;
    case NDTString: GrpFuzzSet(send, item, RString(in.Byte() % 2 ? "true" : "x = 1")); break;
    case NDTVector: GrpFuzzSet(send, item, Vector3P(in.EdgeFloat(), in.EdgeFloat(), in.EdgeFloat())); break;
    case NDTRef: GrpFuzzSet(send, item, GrpFuzzId(in)); break;
    case NDTIntArray: {
      AutoArray<int> values;
      const int n = in.Byte() % 6;
      for (int k = 0; k < n; ++k) values.Add(in.Byte() % 2 ? int(in.Byte() % 8) : in.Int());
      GrpFuzzSet(send, item, values);
      break;
    }
    case NDTObject:
    case NDTObjectOrNull: GrpFuzzSet(send, item, GrpFuzzNested(in, item.nestedType, depth)); break;
    case NDTObjectArray: {
      AutoArray<NetworkNestedMessage> values;
      const int n = in.Byte() % 5;
      for (int k = 0; k < n; ++k) values.Add(GrpFuzzNested(in, item.nestedType, depth));
      GrpFuzzSet(send, item, values);
      break;
    }
    default: break;
    }
  }
}

void RunGroupMessagesFuzz(FuzzBytes &in) {
  WithFuzzWorld<World>([&](World &world) {
    GrpFuzzRegistry registry;
    registry.state = in.Byte() % 12;
    NetworkManager *previous = NetworkManager::SetInstance(&registry);
    {
      Ref<AICenter> center = new AICenter(TWest);
      world.SetCenter(TWest, center);
      registry.centers[{1, 1}] = center.GetRef();
      Ref<AIGroup> local = new AIGroup(true);
      Ref<AIGroup> other = new AIGroup(true);
      (void)center->AddGroup(local, 1);
      (void)center->AddGroup(other, 2);
      std::vector<Ref<AIUnit>> units;
      std::vector<Ref<AISubgroup>> subgroups;
      for (int i = 0; i < 3; ++i) {
        Ref<AIUnit> unit = new AIUnit(nullptr);
        AIGroup *owner = i < 2 ? local.GetRef() : other.GetRef();
        owner->AddUnit(unit);
        unit->SetAINetworkId(NetworkId{1, i < 2 ? 20 + i : 30});
        registry.brains[{1, i < 2 ? 20 + i : 30}] = unit.GetRef();
        units.push_back(unit);
      }
      local->SetLeader(units[0]);
      other->SetLeader(units[2]);
      for (int i = 0; i < 3; ++i) {
        Ref<AISubgroup> subgroup = i == 0 ? local->GetMainSubgroup() : new AISubgroup;
        if (i == 1) local->AddSubgroup(subgroup);
        if (i == 2) other->AddSubgroup(subgroup);
        subgroup->SetNetworkId(NetworkId{1, 10 + i});
        registry.objects[{1, 10 + i}] = subgroup.GetRef();
        subgroups.push_back(subgroup);
      }
      for (int i = 0; i < 3; ++i) local->Waypoints().Access(i).position = Vector3P(float(i) * 10, 0, 0);
      local->SetMission(Mission(Mission::Arcade));

      std::unique_ptr<NetworkMessage> create = CreateNetworkMessage(NMTCreateAIGroup);
      GrpFuzzFill(in, *create, NMTCreateAIGroup, 0);
      NetworkMessageContext createContext(create.get(), GetNetworkMessageFormat(NMTCreateAIGroup), NMCCreate, false);
      Ref<AIGroup> made(CreateAIGroupFromMessage(createContext));

      while (in.More()) {
        std::unique_ptr<NetworkMessage> update = CreateNetworkMessage(NMTUpdateAIGroup);
        GrpFuzzFill(in, *update, NMTUpdateAIGroup, 0);
        // Now and then a message of the other class.
        const bool swap = in.Byte() % 8 == 0;
        NetworkMessage *message = swap ? create.get() : update.get();
        const int32_t type = swap ? NMTCreateAIGroup : NMTUpdateAIGroup;
        for (AIGroup *group : {made.GetRef(), local.GetRef()}) {
          if (!group) continue;
          NetworkMessageContext receive(message, GetNetworkMessageFormat(type), NMCUpdateGeneric, false);
          receive.SetInitialUpdate(in.Byte() & 1);
          (void)group->TransferMsg(receive);
          (void)group->CalculateError(receive);
          (void)update->CalculateError(*create);
          std::unique_ptr<NetworkMessage> sent = CreateNetworkMessage(NMTUpdateAIGroup);
          NetworkMessageContext send(sent.get(), GetNetworkMessageFormat(NMTUpdateAIGroup), NMCUpdateGeneric, true);
          (void)group->TransferMsg(send);
          (void)sent->CalculateError(*update);
        }
      }
      for (AIGroup *group : {made.GetRef(), local.GetRef(), other.GetRef()}) {
        if (!group) continue;
        (void)group->AssertValid();
        group->ClearMissions(nullptr);
      }
      made = nullptr;
      world.SetCenter(TWest, nullptr);
    }
    NetworkManager::SetInstance(previous);
  });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return FuzzWithQuietFrame(100000, [&] {
    FuzzBytes in(data, size);
    RunGroupMessagesFuzz(in);
  });
}
