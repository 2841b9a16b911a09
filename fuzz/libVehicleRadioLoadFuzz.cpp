// A crewed vehicle's radio channel from archive text: a queue and a current
// message of any type numbers (the vehicle's own orders above 255 among
// them) with any keys and values (references naming the vehicle, its crew
// or nothing, commands by any name, slots, azimuts and positions of any
// value), loaded in both passes into the channel of a vehicle with a
// driver and two gunners, then spoken to the end: each message prepares
// its sentence and takes effect.
#include <cstdint>

#include "El/ParamArchive/paramArchive.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/qstream.hpp"
#include "Es/Framework/appFrame.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiRadio.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/transportType.hpp"
#include "lib/Vehicles/turret.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/quietFrame.hpp"
#include "tests/lib/World/objectFindingWorld.hpp"

namespace {

const char VehicleRadioLoadFuzzConfig[] = R"(
class CfgVehicles {
  class FuzzCrew { scope = 2; simulation = "soldier"; side = 1; };
  class FuzzVehicle {
    scope = 2; simulation = "tank"; side = 1; hasDriver = 1; transportSoldier = 1;
    class Turrets { class Main { primaryGunner = 1; class Turrets {}; }; class Second { class Turrets {}; }; };
  };
};
)";

void VehicleRadioLoadFuzzRun(ParamArchiveLoad &ar) {
  worldtest::ObjectFindingWorld<World> world;
  World *previousWorld = GWorld;
  GWorld = &world;
  {
    ParamEntryPtr cls = *(Pars() >> "CfgVehicles") >> "FuzzVehicle";
    Ref<TransportType> type = new TransportType(cls);
    type->Load(cls, "");
    ParamEntryPtr crewClass = *(Pars() >> "CfgVehicles") >> "FuzzCrew";
    Ref<EntityAITypePlain> crewType = new EntityAITypePlain(crewClass);
    crewType->Load(crewClass, "");
    Ref<Transport> vehicle = new Transport(type, nullptr, true);
    vehicle->SetIds(CreateObjectId{1, ObjectId(1)});
    world.objects.push_back(vehicle);
    Ref<AIGroup> group = new AIGroup();
    Ref<Person> crew[3];
    Ref<AIBrain> brains[3];
    for (int i = 0; i < 3; ++i) {
      crew[i] = new Person(nullptr, crewType, CreateObjectId{2 + i, ObjectId(2 + i)});
      brains[i] = new AIBrain();
      brains[i]->SetPerson(crew[i]);
      crew[i]->SetBrain(brains[i]);
      group->AddUnit(brains[i]);
      brains[i]->SetInVehicle(vehicle);
      world.objects.push_back(crew[i]);
    }
    vehicle->SetDriver(crew[0]);
    for (int i = 0; i < 2 && i < vehicle->GetTurrets().Size(); ++i) vehicle->GetTurrets()[i]->SetGunner(crew[1 + i]);
    RadioChannel *channel = vehicle->GetRadio();
    bool loaded = channel != nullptr;
    for (int pass = 1; loaded && pass <= 2; ++pass) {
      ar.SetPass(pass);
      loaded = channel->Serialize(ar) == LSOK;
    }
    if (channel) {
      for (int step = 0; step < 64 && !channel->IsIdle(); ++step) {
        if (RadioMessage *current = channel->GetActualMessage()) {
          RadioSentence params;
          (void)current->PrepareSentence(params);
          for (int i = 0; i < params.Size(); ++i)
            if (params[i]) (void)params[i]->GetText(1);
        }
        channel->NextMessage(brains[0]);
      }
      channel->FinishCurrentSilently();
      channel->CancelAll(brains[0]);
    }
    vehicle->SetDriver(nullptr);
    for (int i = 0; i < vehicle->GetTurrets().Size(); ++i) vehicle->GetTurrets()[i]->SetGunner(nullptr);
    for (int i = 0; i < 3; ++i) crew[i]->SetBrain(nullptr);
    world.objects.clear();
  }
  GWorld = previousWorld;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return FuzzWithEngineConfigArchive(VehicleRadioLoadFuzzConfig, 200000, data, size, VehicleRadioLoadFuzzRun);
}
