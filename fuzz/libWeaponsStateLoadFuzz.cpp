// Saved state of a weapons state: archive text with any "Weapons",
// "Magazines", "magazineSlots", "currentWeapon" and fire keys, loaded in both
// passes at archive version 6, 0x10000 or 30 (chosen by the first byte)
// into the state of an entity of a fixed type, against a fixed set of
// weapon, magazine and ammunition classes; then saved again.
#include <cstdint>
#include <string>

#include "El/Evaluator/coreCommands.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/qstream.hpp"
#include "El/SimpleExpression/simpleExpression.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/quietFrame.hpp"

namespace {

const char *const WeaponsFuzzConfig = R"(
class CfgVehicles {};
class CfgAmmo { class FuzzAmmo { simulation = "shotBullet"; hit = 5; cost = 2; }; };
class CfgMagazines { class FuzzMag { count = 30; ammo = "FuzzAmmo"; }; class FuzzOther { count = 5; ammo = ""; }; };
class CfgWeapons {
  class FuzzGun {
    type = 1; muzzles[] = {"Front", "Back"};
    class Front { magazines[] = {"FuzzMag"}; modes[] = {"A", "B"}; class A { maxRange = 10; }; class B {}; };
    class Back { magazines[] = {"FuzzOther"}; modes[] = {"this"}; };
  };
};
)";

class WeaponsFuzzType : public EntityAIType {
public:
  WeaponsFuzzType() : EntityAIType(ParamEntryPtr()) {
    _shapeRef = 1;
    _scope = 1;
  }
  bool IsAbstract() const override { return false; }
};

class WeaponsFuzzArchive : public SerializeClass {
public:
  WeaponsFuzzArchive(WeaponsState &state, EntityAIFull *entity) : _state(state), _entity(entity) {}
  LSError Serialize(ParamArchive &ar) override { return _state.Serialize(_entity, ar); }

private:
  WeaponsState &_state;
  EntityAIFull *_entity;
};

void WeaponsFuzzSetUp() {
  static bool done = false;
  if (done) return;
  done = true;
  if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
  RegisterSimpleExpressions();
  const std::string text = WeaponsFuzzConfig;
  (void)Pars().ParseText(text.c_str(), text.size(), "config.cpp");
  VehicleTypes().Init();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  QuietFrame frame;
  AppFrameFunctions *previousFrame = GFrameFunctions;
  GFrameFunctions = &frame;
  static EngineDummy *engine = new EngineDummy();
  Engine *previousEngine = GEngine;
  GEngine = engine;
  WeaponsFuzzSetUp();
  Glob().time = 200000;
  World world;
  World *previousWorld = GWorld;
  GWorld = &world;
  {
    static const char *const versions[] = {"6", "65536", "30"};
    std::string text = std::string("version=") + versions[data[0] % 3] + ";\r\n";
    text.append(reinterpret_cast<const char *>(data + 1), size - 1);
    QIStrStream in(text.data(), static_cast<uint32_t>(text.size()));
    ParamArchiveLoad ar(in);
    if (ar.IsLoaded()) {
      static Ref<WeaponsFuzzType> type = new WeaponsFuzzType();
      Ref<EntityAIFull> entity = new EntityAIFull(nullptr, type, CreateObjectId{});
      WeaponsState state;
      WeaponsFuzzArchive archive(state, entity);
      for (int pass = 1; pass <= 2; ++pass) {
        ar.SetPass(pass);
        if (archive.Serialize(ar) != LSOK) break;
      }
      for (int32_t version : {30, 0x10000}) {
        ParamArchiveSave save(version);
        (void)archive.Serialize(save);
      }
    }
  }
  GWorld = previousWorld;
  // The types a run made (also those of names the data made up) go with
  // the run; the next one binds the bank to the configuration again.
  VehicleTypes().Clear();
  VehicleTypes().Init();
  GEngine = previousEngine;
  GFrameFunctions = previousFrame;
  return 0;
}
