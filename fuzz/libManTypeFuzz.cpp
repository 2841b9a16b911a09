// The man type: configuration text holding one class "FuzzMan" of
// CfgVehicles (simulation "soldier"; any "SoundBreath", "HitDamage",
// "identityTypes", "respawnWeapons" and "respawnMagazines"), loaded through
// the type factory; then the breath pick of every row from -1 to the row
// count + 1 at the levels -1, 0, 0.5, 1, 2, NaN and 1e38.
#include <cstdint>
#include <limits>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Soldiers/manType.hpp"
#include "tests/lib/Engine/quietFrame.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  QuietFrame frame;
  AppFrameFunctions *previousFrame = GFrameFunctions;
  GFrameFunctions = &frame;
  if (Pars().ParseText(reinterpret_cast<const char *>(data), size, "config.cpp") == LSOK) {
    VehicleTypes().Init();
    Ref<EntityType> type = VehicleTypes().New("FuzzMan");
    if (const auto *man = dynamic_cast<const ManType *>(type.GetRef())) {
      const float levels[] = {-1.0f, 0.0f, 0.5f, 1.0f, 2.0f, std::numeric_limits<float>::quiet_NaN(), 1e38f};
      for (int row = -1; row <= man->GetBreathSounds().Size() + 1; ++row)
        for (float level : levels) {
          (void)man->GetBreathSound(row, level);
          (void)man->GetBreathSound(row, level, 0.5f);
        }
    }
    type.Free();
    VehicleTypes().Clear();
  }
  Pars().Clear();
  GFrameFunctions = previousFrame;
  return 0;
}
