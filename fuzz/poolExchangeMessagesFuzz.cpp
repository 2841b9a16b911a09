// Received pool exchange messages (162 to 164) as a peer may send them: the
// first byte picks the type and which of two gear entries a 162 goes to,
// the rest is the received block after the header, decoded with the type's
// format and taken into the entry or the mission pool's half, then sent
// back out. Every entry keeps each magazine in consecutive slots (at most
// as many as it fills), the pool holds no null or typeless entry, and the
// banks hold no record for a name the configuration lacks.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/fuzzEngineConfig.hpp"
#include "fuzz/fuzzMessageEndpoint.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Network/gearPoolMessages.hpp"
#include "lib/Ui/itemsPool.hpp"
#include "lib/Ui/unitWeaponsInfo.hpp"

namespace {

const char PoolExchangeFuzzConfig[] = R"(
class CfgMagazines {
  class Public { scope = 2; count = 1; type = 256; };
  class RifleMag : Public { count = 30; };
  class Rocket : Public { type = 512; };
  class PistolMag : Public { count = 8; type = 16; };
  class Wide : Public { type = 3840; };
  class NoSize : Public { type = 0; };
};
class CfgWeapons {
  class Public { scope = 2; muzzles[] = {"this"}; modes[] = {"this"}; magazines[] = {}; };
  class Rifle : Public { type = 1; magazines[] = {"RifleMag"}; };
  class Combo : Public { type = 5; magazines[] = {"Rocket"}; };
  class Pistol : Public { type = 2; magazines[] = {"PistolMag"}; };
  class Item : Public { type = 131072; };
};
)";
constexpr int PoolExchangeFuzzMagazineClasses = 6, PoolExchangeFuzzWeaponClasses = 5;

// Whether each magazine of the entry fills one run of slots, no longer
// than the slots it takes.
bool PoolExchangeFuzzConsistent(const UnitWeaponsInfo &info) {
  for (int i = 0; i < GearMagazineSlots; ++i) {
    const Magazine *magazine = info.magazines[i].GetRef();
    if (!magazine || (i > 0 && info.magazines[i - 1].GetRef() == magazine)) continue;
    int run = 1;
    while (i + run < GearMagazineSlots && info.magazines[i + run].GetRef() == magazine) ++run;
    for (int k = i + run; k < GearMagazineSlots; ++k)
      if (info.magazines[k].GetRef() == magazine) return false;
    const MagazineType *type = magazine->GetType();
    const int mask = type ? type->GetMagazineType() : 0;
    const int size = std::max((mask & 0xF0) >> 4, (mask & 0xF00) >> 8);
    if (run > size) return false;
  }
  return true;
}

void PoolExchangeFuzzRun(const uint8_t *data, size_t size) {
  FuzzMessageEndpoint endpoint;
  FixedItemsPool pool;
  UnitWeaponsInfo entries[2];
  const int32_t type = NMTUpdateWeaponsInfo + data[0] % 3;
  NetworkSimpleObject *object = &entries[(data[0] >> 2) & 1];
  if (type == NMTUpdateWeaponsPool) object = &pool.GetWeapons();
  if (type == NMTUpdateMagazinesPool) object = &pool.GetMagazines();
  FuzzMessageReceiveAndSend(endpoint, type, data + 1, size - 1, object, [] {});
  for (const UnitWeaponsInfo &entry : entries)
    if (!PoolExchangeFuzzConsistent(entry)) std::abort();
  for (const Ref<WeaponType> &weapon : pool.GetWeapons())
    if (!weapon) std::abort();
  for (const Ref<Magazine> &magazine : pool.GetMagazines())
    if (!magazine || !magazine->GetType()) std::abort();
  if (MagazineTypes().Size() > PoolExchangeFuzzMagazineClasses) std::abort();
  if (WeaponTypes().Size() > PoolExchangeFuzzWeaponClasses) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  return FuzzWithEngineConfigText(PoolExchangeFuzzConfig, 200000, [&] {
    PoolExchangeFuzzRun(data, size);
    ClearFuzzConfigAndTypes();
  });
}
