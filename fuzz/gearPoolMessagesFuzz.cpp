// Received gear exchange and pool messages (149 to 161) as a peer may send
// them: the first byte picks one of the thirteen types, the rest is the
// received block after the header, decoded with the type's format and
// taken into the type's message object against an endpoint that knows a
// container, a unit and a flag, with a magazine configuration of two
// classes. The magazine type bank never holds more records than the
// configuration has classes, whatever names the nested magazines carry.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>

#include "fuzz/fuzzEngineConfig.hpp"
#include "fuzz/fuzzMessageEndpoint.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Network/gearPoolMessages.hpp"

namespace {

const char GearPoolFuzzConfig[] = R"(
class CfgMagazines { class M_30 { scope = 2; count = 30; }; class M_200 { scope = 2; count = 200; }; };
)";

template <class T>
std::unique_ptr<NetworkSimpleObject> GearPoolFuzzMake() {
  return std::make_unique<T>();
}

// In code order from NMTAskWeapon.
std::unique_ptr<NetworkSimpleObject> (*const GearPoolFuzzMakers[])() = {
    GearPoolFuzzMake<AskWeaponMessage>,          GearPoolFuzzMake<AskMagazineMessage>,
    GearPoolFuzzMake<ReplaceWeaponMessage>,      GearPoolFuzzMake<ReplaceMagazineMessage>,
    GearPoolFuzzMake<ReturnWeaponMessage>,       GearPoolFuzzMake<ReturnMagazineMessage>,
    GearPoolFuzzMake<CancelTakeFlagMessage>,     GearPoolFuzzMake<PoolAskWeaponMessage>,
    GearPoolFuzzMake<PoolAskMagazineMessage>,    GearPoolFuzzMake<PoolReplaceWeaponMessage>,
    GearPoolFuzzMake<PoolReplaceMagazineMessage>, GearPoolFuzzMake<PoolReturnWeaponMessage>,
    GearPoolFuzzMake<PoolReturnMagazineMessage>,
};

void GearPoolFuzzRun(const uint8_t *data, size_t size) {
  static Ref<FuzzMessagePersonType> type = new FuzzMessagePersonType();
  FuzzMessageEndpoint endpoint;
  Ref<EntityAI> container = new EntityAI(nullptr, type, CreateObjectId{});
  endpoint.Know(container.GetRef(), NetworkId{2, 1});
  Ref<EntityAIFull> unit = new EntityAIFull(nullptr, type, CreateObjectId{});
  endpoint.Know(unit.GetRef(), NetworkId{2, 2});
  Ref<EntityAI> flag = new EntityAI(nullptr, type, CreateObjectId{});
  endpoint.Know(flag.GetRef(), NetworkId{2, 3});

  const size_t pick = data[0] % std::size(GearPoolFuzzMakers);
  const int32_t messageType = NMTAskWeapon + int32_t(pick);
  const NetworkMessageFormat *format = endpoint.GetFormat(messageType);
  std::unique_ptr<NetworkMessage> message = endpoint.CreateMessage(messageType);
  std::unique_ptr<NetworkSimpleObject> object = GearPoolFuzzMakers[pick]();
  if (!format || !message || !object) std::abort();
  NetworkMessageRaw raw(data + 1, int(size - 1));
  if (endpoint.DecodeMessage(*message, raw, *format, messageType)) {
    NetworkMessageContext context(message.get(), format, NMCCreate, false);
    context.SetComponent(&endpoint);
    (void)object->TransferMsg(context);
    if (MagazineTypes().Size() > 2) std::abort();
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  return FuzzWithEngineConfigText(GearPoolFuzzConfig, 200000, [&] {
    GearPoolFuzzRun(data, size);
    ClearFuzzConfigAndTypes();
  });
}
