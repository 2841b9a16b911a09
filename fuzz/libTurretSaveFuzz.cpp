// Saved state of a turret tree: archive text with any keys, values, "items"
// counts, turret paths and versions, loaded in both passes into a vehicle
// of a fixed type with one turret and one nested turret (each with a gunner
// with a brain), beside a reference to a turret by owner and path; the tree
// then runs ten simulation steps, aims, is stabilised and saves again.
#include <cstdint>
#include <cstring>

#include "El/ParamArchive/paramArchive.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/qstream.hpp"
#include "Es/Framework/appFrame.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/transportType.hpp"
#include "lib/Vehicles/turretType.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/quietFrame.hpp"

namespace {

const char TurretSaveFuzzConfig[] = R"(
class CfgVehicles {
  class FuzzSoldier { scope = 0; };
  class FuzzVehicle {
    scope = 2; simulation = "tank"; hasDriver = 1; hideProxyInCombat = 1;
    class Turrets {
      class Main {
        minElev = -5; maxElev = 25; minTurn = -360; maxTurn = 360; maxHorizontalRotSpeed = 1.2;
        maxVerticalRotSpeed = 0.8; stabilizedInAxes = 3; outGunnerMayFire = 1; inGunnerMayFire = 1;
        canHideGunner = 1; startEngine = 1; lockWhenVehicleSpeed = -1;
        class Turrets {
          class Top { minElev = -10; maxElev = 60; minTurn = -90; maxTurn = 90; maxHorizontalRotSpeed = 1;
                      maxVerticalRotSpeed = 1; outGunnerMayFire = 1; class Turrets {}; };
        };
      };
    };
  };
};
)";

// A holder of a turret reference as other saved objects keep one.
class TurretRefHolder : public SerializeClass {
public:
  LSError Serialize(ParamArchive &ar) override { return ar.SerializeRef("Ref", turret, 1); }
  Ref<Turret> turret;
};

// Seats a gunner with a brain in the turret and its nested turrets.
void SeatGunners(Turret &turret, EntityAIType *soldierType, int32_t &id) {
  Ref<Person> person = new Person(nullptr, soldierType, CreateObjectId{id, ObjectId(id)});
  ++id;
  Ref<AIUnit> unit = new AIUnit(person);
  unit->SetAbility(1);
  person->SetUnit(unit);
  turret.SetGunner(person);
  for (const Ref<Turret> &nested : turret.GetTurrets())
    if (nested) SeatGunners(*nested, soldierType, id);
}

void TurretSaveFuzzRun(ParamArchiveLoad &ar) {
  World world;
  World *previousWorld = GWorld;
  GWorld = &world;
  {
    ParamEntryPtr cls = *(Pars() >> "CfgVehicles") >> "FuzzVehicle";
    Ref<TransportType> type = new TransportType(cls);
    type->Load(cls, "");
    ParamEntryPtr soldierClass = *(Pars() >> "CfgVehicles") >> "FuzzSoldier";
    Ref<EntityAITypePlain> soldier = new EntityAITypePlain(soldierClass);
    soldier->Load(soldierClass, "");
    Ref<Transport> vehicle = new Transport(type, nullptr, true);
    TurretRefHolder holder;
    for (int pass = 1; pass <= 2; ++pass) {
      ar.SetPass(pass);
      if (vehicle->Serialize(ar) != LSOK) break;
      if (holder.Serialize(ar) != LSOK) break;
    }
    int32_t id = 500;
    const RefArray<TurretType> &types = type->GetTurrets();
    for (int i = 0; i < vehicle->GetTurrets().Size(); ++i)
      if (vehicle->GetTurrets()[i]) SeatGunners(*vehicle->GetTurrets()[i], soldier, id);
    Matrix3P turned;
    turned.SetRotationY(0.3f);
    for (int step = 0; step < 10; ++step)
      for (int i = 0; i < vehicle->GetTurrets().Size() && i < types.Size(); ++i) {
        Turret &turret = *vehicle->GetTurrets()[i];
        (void)turret.AimAt(*types[i], Vector3P(1, 0.5f, float(step) - 4), M3Identity);
        (void)turret.Simulate(*vehicle, *types[i], 0.1f, 0, M3Identity);
        turret.Stabilize(*vehicle, *types[i], M3Identity, turned);
        (void)turret.GetWantedOrientation(turned);
      }
    for (int32_t version : {20, 1, 0x10005}) {
      ParamArchiveSave save(version);
      (void)vehicle->Serialize(save);
      (void)holder.Serialize(save);
    }
    holder.turret = nullptr;
    for (const Ref<Turret> &turret : vehicle->GetTurrets())
      if (turret) turret->StopSounds();
    vehicle->CleanUp();
  }
  GWorld = previousWorld;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return FuzzWithEngineConfigArchive(TurretSaveFuzzConfig, 200000, data, size, TurretSaveFuzzRun);
}
