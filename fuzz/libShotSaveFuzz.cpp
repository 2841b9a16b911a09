// Saved state of shots: an archive (text, or binary where NaN and
// infinities survive) with any keys and values, "Parent" references and
// "timeToLive" among them, loaded in both passes into a shot of each of the
// seven classes, each then stepped ten times.
#include <cstdint>
#include <string>
#include <vector>

#include "El/ParamArchive/paramArchive.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/qstream.hpp"
#include "Es/Framework/appFrame.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/Entities/ammoType.hpp"
#include "lib/Shots/shot.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/quietFrame.hpp"

namespace {

constexpr const char *ShotFuzzAmmoText = "class Round { simulation = \"shotShell\"; timeToLive = 5; };\n";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  QuietFrame frame;
  AppFrameFunctions *previousFrame = GFrameFunctions;
  GFrameFunctions = &frame;
  World *previousWorld = GWorld;
  {
    World world;
    GWorld = &world;
    Glob().time = 0;
    ParamFile config;
    if (config.ParseText(ShotFuzzAmmoText, std::char_traits<char>::length(ShotFuzzAmmoText), "ammo.cpp") == LSOK) {
      ParamEntryPtr cls = config.FindEntry("Round");
      Ref<AmmoType> type = new AmmoType(cls);
      type->Load(cls, "");
      const bool binary = data[0] & 1;
      std::vector<uint8_t> bytes(data + 1, data + size);
      for (int kind = 0; kind < 7; ++kind) {
        QIStrStream in(reinterpret_cast<const char *>(bytes.data()), static_cast<uint32_t>(bytes.size()));
        ParamArchiveLoad ar(in, nullptr, binary);
        if (!ar.IsLoaded()) break;
        Ref<Shot> shot;
        switch (kind) {
        case 0: shot = new ShotShell(nullptr, type, true); break;
        case 1: shot = new ShotBullet(nullptr, type, true, true); break;
        case 2: shot = new Missile(nullptr, type, nullptr); break;
        case 3: shot = new Flare(nullptr, type); break;
        case 4: shot = new SmokeShell(nullptr, type); break;
        case 5: shot = new PipeBomb(nullptr, type); break;
        default: shot = new Mine(nullptr, type); break;
        }
        FuzzLoadBothPasses(ar, *shot);
        for (int step = 0; step < 10; ++step) shot->Simulate(0.1f, 0);
        shot->CleanUp();
      }
    }
    world.Vehicles().Clear();
  }
  GWorld = previousWorld;
  GFrameFunctions = previousFrame;
  return 0;
}
