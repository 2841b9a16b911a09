// A campaign history file "campaign.zxc" from the input, in the save folder
// of a campaign of the target's own: loaded, a mission recorded after the
// previous one, the pool carried over and the file saved; what was saved
// must load again.
#include <cstdint>
#include <string>

#include "Es/Platform/files.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "fuzz/fuzzPlayerFolder.hpp"
#include "lib/Ui/campaignHistory.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/Ui/missionResources.hpp"

namespace {

void CampaignHistoryFuzzRun(const std::string &path) {
  CampaignHistory &history = CurrentCampaignHistory();
  history.Clear(RString());
  if (LoadCampaignHistory(path.c_str()) != LSOK) return;
  (void)history.GetPreviousMission();
  history.AddMission(history.campaignName, "FuzzBattle", "fuzzMission", "Fuzz");
  (void)IsEntityDead("Someone");
  CarryOverWeaponPool();
  if (SaveCampaignHistory(path.c_str()) != LSOK) __builtin_trap();
  if (LoadCampaignHistory(path.c_str()) != LSOK) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 1 << 16) return 0;
  const FuzzPlayerFolder player("Fuzzer");
  CurrentCampaignProgress().campaign = "FuzzCampaign";
  const RString path = CampaignHistoryPath();
  if (path.IsEmpty() || !Platform::CreateFolders(GetCampaignSaveDirectory("FuzzCampaign").Data())) __builtin_trap();
  if (!Platform::WriteFileAtomic(path.Data(), data, size)) __builtin_trap();
  FuzzWithQuietFrame(0, [&] { CampaignHistoryFuzzRun(path.Data()); });
  CurrentCampaignHistory().Clear(RString());
  CurrentCampaignProgress().campaign = RString();
  (void)Platform::DeleteFile(path.Data());
  return 0;
}
