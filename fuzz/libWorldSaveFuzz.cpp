// Saved games: archive text built from the keys of the world's root class
// with any values, "items" counts, enumeration names, references and
// missing classes, loaded in both passes into a small world on a landscape
// with a world class and an addon; every failure must come back as a code,
// and the world is saved again afterwards.
#include <cstdint>
#include <cstring>

#include "El/ParamArchive/paramArchive.hpp"
#include "El/QStream/qstream.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/entity.hpp"
#include "lib/Entities/entityType.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Commands/gameScriptCommands.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "fuzz/saveFuzzWorld.hpp"
#include "tests/lib/Engine/quietFrame.hpp"

namespace {

using savefuzz::SaveFuzzWorld;

void ConfigureOnce() {
  static bool configured = false;
  if (configured) return;
  configured = true;
  static const char text[] = "class CfgWorlds { class DefaultWorld {}; class fuzzWorld {}; };\n"
                             "class CfgPatches { class fuzzAddon {}; };\n";
  (void)Pars().ParseText(text, std::strlen(text), "config.cpp");
}

void WorldSaveFuzzRun(ParamArchiveLoad &ar) {
  World *previousWorld = GWorld;
  Landscape *previousLand = GLandscape;
  {
    Landscape land(GEngine, nullptr, true);
    (void)land.SetDimensions(4, 4, 4, 4, 10.0f);
    GLandscape = &land;
    {
      SaveFuzzWorld world;
      GWorld = &world;
      world.SetCurrentWorldName("fuzzWorld");
      for (int pass = 1; pass <= 2; ++pass) {
        ar.SetPass(pass);
        if (world.Serialize(ar) != LSOK) break;
      }
      if (world.IsSerializing()) __builtin_trap();
      ParamArchiveSave save(World::SaveVersion);
      (void)world.Serialize(save);
      world.Clear();
    }
    GWorld = previousWorld;
  }
  GLandscape = previousLand;
  ResetGameScriptHandlers();
  Glob().time = 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  QuietFrame frame;
  AppFrameFunctions *previousFrame = GFrameFunctions;
  GFrameFunctions = &frame;
  ConfigureOnce();
  QIStrStream in(reinterpret_cast<const char *>(data), static_cast<uint32_t>(size));
  ParamArchiveLoad ar(in);
  if (ar.IsLoaded()) WorldSaveFuzzRun(ar);
  GFrameFunctions = previousFrame;
  return 0;
}
