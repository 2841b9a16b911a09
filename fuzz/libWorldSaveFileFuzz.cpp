// Saved-game files of arbitrary bytes, in either database form (binary,
// else text), through the world's file load with the quiet flag into a
// small world on a landscape with a world class; every failure must come
// back as a code (2, 11 or the archive's), and the evaluator's namespace
// must be the one it was before.
#include <cstdint>
#include <cstring>
#include <string>

#include "El/Evaluator/gameState.hpp"
#include "El/QStream/qstream.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/files.hpp"
#include "Es/Platform/knownFolders.hpp"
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

void ConfigureSlotFuzzOnce() {
  static bool configured = false;
  if (configured) return;
  configured = true;
  static const char text[] = "class CfgWorlds { class DefaultWorld {}; class fuzzWorld { class Ambient {}; }; };\n"
                             "class CfgPatches { class fuzzAddon {}; };\n";
  (void)Pars().ParseText(text, std::strlen(text), "config.cpp");
}

// The input file lives in the temporary folder, never in the working folder.
const std::string &SaveFileName() {
  static const std::string name = [] {
    std::string folder;
    if (!Platform::GetTemporaryFolder(folder)) folder = "/tmp";
    return folder + "/save-file-fuzz-input.qls";
  }();
  return name;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  QuietFrame frame;
  AppFrameFunctions *previousFrame = GFrameFunctions;
  GFrameFunctions = &frame;
  ConfigureSlotFuzzOnce();
  {
    QOFStream out(SaveFileName().c_str());
    out.Write(data, uint32_t(size));
    out.Close();
  }
  World *previousWorld = GWorld;
  Landscape *previousLand = GLandscape;
  GameDataNamespace *previousNamespace = GlobalGameState().GetCurrentNamespace();
  {
    Landscape land(GEngine, nullptr, true);
    (void)land.SetDimensions(4, 4, 4, 4, 10.0f);
    GLandscape = &land;
    {
      SaveFuzzWorld world;
      GWorld = &world;
      world.SetCurrentWorldName("fuzzWorld");
      const int result = world.LoadGame(SaveFileName().c_str(), nullptr, true);
      if (result < 0 || result > LSUnknownError) __builtin_trap();
      if (world.IsSerializing()) __builtin_trap();
      if (GlobalGameState().GetCurrentNamespace() != previousNamespace) __builtin_trap();
      world.Clear();
    }
    GWorld = previousWorld;
  }
  GLandscape = previousLand;
  ResetGameScriptHandlers();
  Glob().time = 0;
  (void)Platform::DeleteFile(SaveFileName());
  GFrameFunctions = previousFrame;
  return 0;
}
