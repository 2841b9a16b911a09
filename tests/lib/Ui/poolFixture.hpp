#pragma once
// What the pool and weapons info tests build: weapon and magazine types of
// each slot kind, a soldier type with every weapon slot kind, 12 magazine
// and 9 handgun magazine slots, a West group of two such soldiers whose
// first leads and is the real player, and a network manager that records
// the pool requests, the messages sent and the entities created.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "El/Math/random.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/magazine.hpp"
#include "lib/Entities/magazineType.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Ui/itemsPool.hpp"
#include "lib/Ui/unitWeaponsInfo.hpp"
#include "tests/lib/Commands/scriptGroupFixture.hpp"

namespace pooltest {

inline const char *PoolConfig = R"(
class CfgVehicles {
  class AIBase { AI_TYPE_KEYS; };
  class PoolSoldier : AIBase { weaponSlots = 1981591; };
  class PoolBody : PoolSoldier { displayName = "Rifleman"; };
  class PoolCrate : AIBase { displayName = "Ammo box"; transportMaxWeapons = 2; transportMaxMagazines = 10; };
};
class CfgAmmo { class Bullet { simulation = "shotBullet"; hit = 1; }; };
class CfgMagazines {
  class Public { scope = 2; count = 1; type = 256; ammo = "Bullet"; };
  class RifleMag : Public { count = 30; };
  class Rocket : Public { type = 512; };
  class PistolMag : Public { count = 8; type = 16; };
  class PistolDrum : Public { count = 8; type = 32; };
  class Grenade : Public { };
  class LauncherMag : Public { };
  class HiddenMag : Public { scope = 1; };
  class NoSize : Public { type = 0; };
};
class CfgWeapons {
  class Public { scope = 2; muzzles[] = {"this"}; modes[] = {"this"}; magazines[] = {}; };
  class Rifle : Public { type = 1; magazines[] = {"RifleMag"}; };
  class Rifle2 : Rifle { };
  class Launcher : Public { type = 4; magazines[] = {"Rocket", "LauncherMag"}; };
  class Combo : Public { type = 5; magazines[] = {"RifleMag", "Rocket"}; };
  class Pistol : Public { type = 2; magazines[] = {"PistolMag", "PistolDrum"}; };
  class Binocular : Public { type = 4096; };
  class Item : Public { type = 131072; };
  class ItemA : Item { }; class ItemB : Item { }; class ItemC : Item { }; class ItemD : Item { };
  class ItemE : Item { }; class ItemF : Item { }; class ItemG : Item { }; class ItemH : Item { };
  class ItemI : Item { }; class ItemJ : Item { }; class ItemK : Item { }; class ItemL : Item { };
  class Throw : Public { type = 0; magazines[] = {"Grenade"}; };
  class Put : Public { type = 0; };
  class Hidden : Public { scope = 1; type = 1; };
};
)";

// Twelve item types of their own, A to L.
inline std::vector<const char *> PoolItemNames() {
  return {"ItemA", "ItemB", "ItemC", "ItemD", "ItemE", "ItemF", "ItemG", "ItemH", "ItemI", "ItemJ", "ItemK", "ItemL"};
}

// A manager that records what the pool asks of the server.
class PoolNetwork : public gamevaluetest::ScriptNetwork {
public:
  void PoolAskWeapon(EntityAIFull *taker, const WeaponType *weapon, int32_t room) override {
    calls.push_back("askWeapon " + std::string(weapon->GetName().Data()) + " " + std::to_string(room));
    takers.push_back(taker);
  }
  void PoolAskMagazine(EntityAIFull *taker, const MagazineType *type, int32_t slot) override {
    calls.push_back("askMagazine " + std::string(type->GetName().Data()));
    takers.push_back(taker);
    askedSlots.push_back(slot);
  }
  void PoolReturnWeapon(const WeaponType *weapon) override {
    calls.push_back("returnWeapon " + std::string(weapon->GetName().Data()));
  }
  void PoolReturnMagazine(Magazine *magazine) override {
    calls.push_back("returnMagazine " + std::string(magazine->GetType()->GetName().Data()));
  }
  void SendMsg(NetworkSimpleObject *object) override { sent.push_back(object); }
  bool CreateVehicle(Entity *entity, int32_t list, const RString &name, int32_t index) override {
    calls.push_back("createVehicle " + std::to_string(list) + " '" + (name.Data() ? name.Data() : "") + "' " +
                    std::to_string(index));
    created.push_back(entity);
    return true;
  }
  int32_t GetServerState() const override { return serverState; }
  // The units a test makes known by their ids.
  AIBrain *GetNetworkBrain(const NetworkId &id) const override {
    for (AIBrain *brain : brains)
      if (brain->GetAINetworkId() == id) return brain;
    return nullptr;
  }
  int32_t serverState = 6;
  std::vector<AIBrain *> brains;
  std::vector<std::string> calls;
  std::vector<EntityAIFull *> takers;
  std::vector<int32_t> askedSlots;
  std::vector<NetworkSimpleObject *> sent;
  std::vector<Entity *> created;
};

class PoolTest : public commandtest::ScriptGroupTest<gamevaluetest::ScriptWorld, PoolNetwork> {
protected:
  void SetUp() override {
    InstallWorld(FlatLand(4, 16, 10.0f));
    InstallNetwork();
    UseCrew(PoolConfig + ExtraConfig());
    plainType = new EntityAITypePlain(ParamEntryPtr());
    soldierType = typetest::LoadType<EntityAITypePlain>("PoolSoldier");
    MakeGroup();
    for (const char *name : {"L", "O"}) {
      Ref<Person> person = new Person(nullptr, soldierType, CreateObjectId{});
      Join(person, mainSubgroup, name);
    }
    group->SetLeader(units[0]);
    world.SetRealPlayer(persons[0]);
  }
  // Classes a test suite adds to the pool configuration.
  virtual std::string ExtraConfig() const { return std::string(); }
  void Release() override {
    world.SetRealPlayer(nullptr);
    for (Person *person : persons) person->GetWeaponsState().Clear();
    pool.Clear();
    soldierType = nullptr;
    WeaponTypes().Clear();
    MagazineTypes().Clear();
  }

  static Ref<WeaponType> W(const char *name) { return WeaponTypes().New(name); }
  static Ref<MagazineType> M(const char *name) { return MagazineTypes().New(name); }
  static Ref<Magazine> Full(const char *name) {
    Ref<Magazine> magazine = new Magazine(M(name));
    magazine->SetAmmo(magazine->GetType()->GetMaxAmmo());
    return magazine;
  }
  // An entry of the first soldier with his type's slots and no gear.
  UnitWeaponsInfo Info() {
    UnitWeaponsInfo info(units[0]);
    return info;
  }
  // The weapon slots by type name ("" for empty).
  static std::vector<std::string> WeaponSlotNames(const UnitWeaponsInfo &info) {
    std::vector<std::string> names;
    for (const Ref<WeaponType> &weapon : info.weapons) names.push_back(weapon ? weapon->GetName().Data() : "");
    return names;
  }
  void SetMultiplayer(bool on) { world.SetMode(on ? World::GModeNetware : World::GModeArcade); }
  // Full magazines of the names laid into the magazine slots from the
  // first, each filling as many slots as it takes (its magazine slot size,
  // else its handgun slot size, else one slot).
  static std::vector<Ref<Magazine>> Lay(UnitWeaponsInfo &info, int first, const std::vector<const char *> &names) {
    std::vector<Ref<Magazine>> laid;
    for (const char *name : names) {
      laid.push_back(Full(name));
      const int size = std::max(MagazineSlotSize(laid.back()->GetType()), 1);
      for (int i = 0; i < size; ++i) info.magazines[first++] = laid.back();
    }
    return laid;
  }
  // The magazine slots [first, end) by type name ("" for empty).
  static std::vector<std::string> MagazineSlotNames(const UnitWeaponsInfo &info, int first, int end) {
    std::vector<std::string> names;
    for (int i = first; i < end; ++i)
      names.push_back(info.magazines[i] ? info.magazines[i]->GetType()->GetName().Data() : "");
    return names;
  }
  // The pool's magazines by type name, in pool order.
  static std::vector<std::string> PoolMagazineNames(const FixedItemsPool &pool) {
    std::vector<std::string> names;
    for (const Ref<Magazine> &magazine : pool.GetMagazines()) names.push_back(magazine->GetType()->GetName().Data());
    return names;
  }

  Ref<EntityAITypePlain> soldierType;
  FixedItemsPool pool;
};

} // namespace pooltest
