// A player's profile file from the input, placed in the user folder of a
// player of the target's own: parsed, the identity loaded (which applies the
// profile), the difficulty reloaded and the last campaign mission saved;
// the file written then must parse again.
#include <cstdint>
#include <string>

#include "El/ParamFile/paramFile.hpp"
#include "El/PreprocC/preprocC.hpp"
#include "Es/Platform/files.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "fuzz/fuzzPlayerFolder.hpp"
#include "lib/Engine/userConfig.hpp"
#include "lib/Ui/userProfile.hpp"

namespace {

constexpr char UserProfileFuzzConfig[] = "class CfgVoiceMask { class Normal {}; class Robot {}; };\n"
                                         "class CfgVoiceTypes { plain = 1; class Male01 {}; };\n";

void UserProfileFuzzRun() {
  {
    ParamFile file;
    (void)ParseUserParams(file);
  }
  const bool parsed = [] {
    ParamFile file;
    return ParseUserParams(file);
  }();
  (void)LoadUserIdentity();
  ReloadUserDifficulty();
  SaveLastCampaignMission();
  if (!parsed) return;
  // What was parsed and saved again must read back.
  ParamFile again;
  if (!ParseUserParams(again)) __builtin_trap();
  if (!(again >> "lastCampaignMission")) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 1 << 16) return 0;
  const FuzzPlayerFolder player("Fuzzer");
  if (!Platform::CreateFolders(player.Folder())) __builtin_trap();
  const std::string path = std::string(GetCurrentUserParamsPath().Data());
  if (!Platform::WriteFileAtomic(path, data, size)) __builtin_trap();
  PreprocessorFunctions *previous = GParamPreprocessorFunctions;
  GParamPreprocessorFunctions = CPreprocessorHook();
  FuzzWithEngineConfigText(UserProfileFuzzConfig, 200000, [] { UserProfileFuzzRun(); });
  GParamPreprocessorFunctions = previous;
  (void)Platform::DeleteFile(path);
  return 0;
}
