// A parameter file of arbitrary text started as a wizard mission in single
// player and in multiplayer, with the mission session's and the network
// manager's calls recorded: every call of a start has reset, and a start
// mounts at most the mission banks. Only the target's own folder is
// touched.
#include <cstdint>
#include <string>

#include "El/QStream/qbankList.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/missionSession.hpp"
#include "lib/Ui/packedMissions.hpp"
#include "tests/support/tempDir.hpp"

namespace {

testsupport::TempDir &ParFuzzFolder() {
  static testsupport::TempDir folder;
  return folder;
}

// Notes the calls; a call without reset stops the run.
class ParFuzzSession : public MissionSessionFunctions {
public:
  void SetMission(RString world, RString mission, RString subdirectory, RString parameters, RString displayName,
                  bool reset) override {
    if (!reset) __builtin_trap();
    ++calls;
  }
  void SetCampaign(bool inUserFolder, RString directory, bool reset) override {
    if (!reset) __builtin_trap();
    ++calls;
  }
  int calls = 0;
};

class ParFuzzServer : public NetworkManager {
public:
  bool HasServer() const override { return true; }
  void InitMission(const RString &mission, const RString &world) override { ++calls; }
  int calls = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 1 << 16) return 0;
  return FuzzWithQuietFrame(0, [&] {
    FuzzWorkingFolder folder(ParFuzzFolder().Path().string());
    ParFuzzFolder().Write("w.par", std::string(reinterpret_cast<const char *>(data), size));
    ParFuzzFolder().Write("missions/Tmpl.pbo", "not a bank");
    const bool useBanks = GUseFileBanks;
    GUseFileBanks = true;
    const int banks = GFileBanks.Size();
    static ParFuzzServer *server = new ParFuzzServer();
    NetworkManager *previous = NetworkManager::SetInstance(server);
    ParFuzzSession session;
    SetMissionSession(&session);
    for (bool multiplayer : {false, true}) StartMissionFromParFile("w.par", "Wizard", multiplayer);
    SetMissionSession(nullptr);
    NetworkManager::SetInstance(previous);
    UnloadBanksByPrefix(SinglePlayerMountPrefix);
    UnloadBanksByPrefix(MultiplayerMountPrefix);
    if (GFileBanks.Size() != banks) __builtin_trap();
    GUseFileBanks = useBanks;
  });
}
