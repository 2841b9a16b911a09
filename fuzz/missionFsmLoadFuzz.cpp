// Mission state machines from saved games: a world archive text whose
// "FSMs" (class records, definition paths, states, time-outs, variables,
// handles) and "nextFSMId" come from the input, loaded in both passes into
// a small world on a landscape whose mission folder holds the definition
// "m.fsm", then ten script passes and one more start of "m.fsm". An input
// holding a line "%%" gives the definition's text before it and the
// archive after it, so the definition files are fuzzed by the same run.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "El/Evaluator/coreCommands.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "fuzz/saveFuzzWorld.hpp"
#include "lib/Commands/gameScriptCommands.hpp"
#include "lib/Commands/missionFSMCommands.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/Ui/missionResources.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Commands/missionFsmFixture.hpp"
#include "tests/support/tempDir.hpp"

namespace {

testsupport::TempDir &MissionFsmFuzzFolder() {
  static testsupport::TempDir folder;
  return folder;
}

void MissionFsmFuzzRun(ParamArchiveLoad &ar) {
  Landscape *previousLand = GLandscape;
  {
    Landscape land(GEngine, nullptr, true);
    (void)land.SetDimensions(4, 4, 4, 4, 10.0f);
    GLandscape = &land;
    WithFuzzWorld<savefuzz::SaveFuzzWorld>([&](World &world) {
      for (int pass = 1; pass <= 2; ++pass) {
        ar.SetPass(pass);
        if (world.Serialize(ar) != LSOK) break;
      }
      for (int i = 0; i < 10; ++i) {
        Glob().time += 500;
        world.SimulateScripts(0.5f, 1.0f);
      }
      (void)FSMExecute(&GlobalGameState(), GameValue("m.fsm"));
      world.SimulateScripts(0.5f, 1.0f);
      world.Clear();
    });
  }
  GLandscape = previousLand;
  ResetGameScriptHandlers();
  GetDefaultNamespace()->Clear();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
  const std::string_view input(reinterpret_cast<const char *>(data), size);
  std::string definition = missionfsmtest::MissionFsmText;
  std::string_view archive = input;
  if (const size_t mark = input.find("\n%%\n"); mark != std::string_view::npos) {
    definition.assign(input.substr(0, mark));
    archive = input.substr(mark + 4);
  }
  FuzzWorkingFolder folder(MissionFsmFuzzFolder().Path().string());
  MissionFsmFuzzFolder().Write("mission/m.fsm", definition);
  ScriptFolders() = ScriptFolderSettings{RString("mission\\"), RString(), RString()};
  FuzzLoadArchiveAtTime(1000, reinterpret_cast<const uint8_t *>(archive.data()), archive.size(),
                        [](ParamArchiveLoad &ar) { MissionFsmFuzzRun(ar); });
  ScriptFolders() = ScriptFolderSettings();
  return 0;
}
