// Saved state of an AI airplane: archive text with any keys, values, kinds
// and versions (flight state, pilot phase, airports, avoidance times, stop
// position, mode and result names), loaded in both passes into a new
// airplane of a fixed type; the airplane then saves again in a full and a
// reduced archive. The loaded phase, flap position and flight values stay in
// range and finite.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "El/ParamArchive/paramArchive.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/qstream.hpp"
#include "Es/Framework/appFrame.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/AirVehicles/airplane.hpp"
#include "lib/AirVehicles/airplaneType.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/quietFrame.hpp"

namespace {

const char AirplaneSaveFuzzConfig[] = R"(
class CfgVehicles {
  class FuzzPlane {
    scope = 2; simulation = "airplane"; side = 1; hasDriver = 1; fuelCapacity = 100; armor = 20;
    maxSpeed = 360; landingSpeed = 180; envelope[] = {0, 0.5, 1.0, 1.2, 1.0}; gearRetracting = 1;
    flaps = 1; airBrake = 1; vtol = 3; gearUpTime = 4; gearDownTime = 4;
    class Turrets {};
  };
};
)";

void AirplaneSaveFuzzRun(ParamArchiveLoad &ar) {
  World world;
  World *previousWorld = GWorld;
  GWorld = &world;
  {
    ParamEntryPtr cls = *(Pars() >> "CfgVehicles") >> "FuzzPlane";
    Ref<AirplaneType> type = new AirplaneType(cls);
    type->Load(cls, "");
    Ref<AirplaneAuto> plane = new AirplaneAuto(type, nullptr, true);
    for (int pass = 1; pass <= 2; ++pass) {
      ar.SetPass(pass);
      if (plane->Serialize(ar) != LSOK) break;
    }
    for (int32_t version : {20, 0x10005}) {
      ParamArchiveSave save(version);
      (void)plane->Serialize(save);
    }
    if (plane->GetPilotFlaps() < 0 || plane->GetPilotFlaps() > 2) std::abort();
    if (plane->GetPlaneState() < 0 || plane->GetPlaneState() >= AirplaneAuto::PlaneStateCount) std::abort();
    for (float value : {plane->GetRpm(), plane->GetThrust(), plane->GetGearsUp(), plane->GetFlaps()})
      if (!std::isfinite(value)) std::abort();
    plane->CleanUp();
  }
  GWorld = previousWorld;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return FuzzWithEngineConfigArchive(AirplaneSaveFuzzConfig, 200000, data, size, AirplaneSaveFuzzRun);
}
