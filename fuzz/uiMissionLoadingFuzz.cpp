// A mission's parameter file, its "mission.zxm" and a unit file made from
// the input, loaded as the mission and as the intro against a small
// vehicle and group configuration. The input holds three texts separated
// by zero bytes: the parameter file, the mission file (used as text and,
// where it parses, as a binary configuration) and the unit file
// "units.cfg". Every load leaves the evaluator's context as it found it.
// Only the target's own folder is touched.
#include <cstdint>
#include <string>

#include "El/Evaluator/gameState.hpp"
#include "El/ParamFile/paramBin.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/qstream.hpp"
#include "fuzz/fuzzBytes.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Mission/missionLoading.hpp"
#include "lib/Mission/missionTemplate.hpp"
#include "lib/Ui/missionSession.hpp"
#include "lib/World/world.hpp"
#include "tests/support/tempDir.hpp"

namespace {

const char LoadingFuzzConfig[] = R"(
class CfgPatches { class a1 { units[] = {}; }; };
class CfgVehicleIcons { iconMan = "\data\man.paa"; };
class CfgVehicles {
  class Soldier { icon = "iconMan"; mapSize = 2; };
  class Tank { icon = "iconTank"; mapSize = 7; };
};
class CfgGroups { class West { class F { class Inf {
  class Team { class U0 { vehicle = "Soldier"; rank = "PRIVATE"; }; class U1 { vehicle = "Tank"; rank = "COLONEL"; }; };
  class Nobody {};
}; }; }; };
class CfgWorlds {
  groupNameFormat = "%GroupNames";
  class GroupNames { class A { name = "A"; }; class B { name = "B"; }; class C { name = "C"; }; };
};
)";

testsupport::TempDir &LoadingFuzzFolder() {
  static testsupport::TempDir folder;
  return folder;
}

// The mission folder is the one the run chooses; the parameter file is
// "w.par" when the input has one.
class LoadingFuzzSession : public MissionSessionFunctions {
public:
  RString GetMissionDirectory() const override { return folder; }
  RString folder;
};

void LoadingFuzzRun(LoadingFuzzSession &session, const char *folder) {
  session.folder = folder;
  GameState &state = GlobalGameState();
  const int depth = state.GetContextDepth();
  (void)ParseMission(false, false, false);
  if (state.GetContextDepth() != depth) __builtin_trap();
  (void)ParseMission(true, true, true);
  if (state.GetContextDepth() != depth) __builtin_trap();
  (void)ParseIntro(true);
  if (state.GetContextDepth() != depth) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 1 << 16) return 0;
  std::string parts[3];
  FuzzSplitAtZeros(data, size, parts);
  return FuzzWithEngineConfigText(LoadingFuzzConfig, 0, [&] {
    FuzzWorkingFolder folder(LoadingFuzzFolder().Path().string());
    testsupport::TempDir &dir = LoadingFuzzFolder();
    dir.Write("w.par", parts[0]);
    dir.Write("missions/t.Desert/mission.zxm", parts[1]);
    dir.Write("missions/t.Desert/units.cfg", parts[2]);
    dir.Write("missions/b.Desert/units.cfg", parts[2]);
    ParamFile file;
    QOStrStream binary;
    const bool hasBinary =
        file.ParseText(parts[1].data(), parts[1].size(), "mission.zxm") == LSOK && ParamFileSaveBin(file, binary);
    if (hasBinary) dir.Write("missions/b.Desert/mission.zxm", std::string(binary.Data(), binary.DataSize()));
    const int32_t side = GPlayerSide;
    AIGroup::InitNameTables(Pars().FindEntry("CfgWorlds"));
    LoadingFuzzSession session;
    SetMissionSession(&session);
    session.SetMissionParameters(parts[0].empty() ? RString() : RString("w.par"), RString());
    LoadingFuzzRun(session, "missions\\t.Desert\\");
    if (hasBinary) LoadingFuzzRun(session, "missions\\b.Desert\\");
    SetMissionSession(nullptr);
    GMissionTemplate().Clear();
    GPlayerSide = side;
    AIGroup::InitNameTables(ParamEntryPtr());
  });
}
