// A mission description, a campaign description and a global configuration
// from the input (three texts separated by zero bytes), then every finder
// of mission resources over every class name of the roots it reads, over
// group names made of them and over the input's last bytes as a name.
#include <cstdint>
#include <string>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "fuzz/fuzzBytes.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Engine/uiViewport.hpp"
#include "lib/Ui/missionResources.hpp"
#include "lib/Ui/missionSession.hpp"
#include "lib/Ui/savedGames.hpp"

namespace {

// Every finder over the name.
void MissionResourcesFuzzName(const RString &name) {
  SoundPars pars;
  (void)FindSound(name, pars);
  (void)FindEnvSound(name, pars);
  (void)FindMusic(name, pars);
  (void)FindRadio(name, pars, false);
  (void)FindRadio(name, pars, true);
  (void)FindTitleResource(name);
  SoundEntry empty;
  AutoArray<SoundEntry> entries;
  (void)FindSFX(name, empty, entries);
  (void)FindSoundClass(name);
  (void)FindPicture(name, PictureMissing::Report);
  (void)FindShape(name);
  (void)FindScript(name);
  (void)IsGroupName(name);
  (void)FindGroupClass(name);
}

// The names of the classes and entries of the root in the three sources.
void MissionResourcesFuzzNames(const char *root, std::vector<std::string> &names) {
  for (ParamFile *config : {&MissionConfig(), &CampaignConfig(), &Pars()}) {
    ParamEntryPtr classes = config->FindEntry(root);
    for (int i = 0; classes && classes->IsClass() && i < classes->GetEntryCount() && i < 64; ++i)
      if (ParamEntryPtr entry = classes->GetEntry(i)) names.push_back(entry->GetName().Data() ? entry->GetName().Data() : "");
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 1 << 16) return 0;
  std::string parts[3];
  FuzzSplitAtZeros(data, size, parts);
  return FuzzWithQuietFrame(0, [&] {
    MissionConfig().Clear();
    CampaignConfig().Clear();
    Pars().Clear();
    if (MissionConfig().ParseText(parts[0].data(), parts[0].size(), "description.ext") == LSOK &&
        CampaignConfig().ParseText(parts[1].data(), parts[1].size(), "description.ext") == LSOK &&
        Pars().ParseText(parts[2].data(), parts[2].size(), "config.cpp") == LSOK) {
      std::vector<std::string> names;
      for (const char *root : {"CfgSounds", "CfgEnvSounds", "CfgMusic", "CfgRadio", "CfgSFX", "RscTitles"})
        MissionResourcesFuzzNames(root, names);
      std::vector<std::string> sides;
      MissionResourcesFuzzNames("CfgGroups", sides);
      for (const std::string &side : sides) {
        names.push_back("Group." + side + ".a.b.c");
        names.push_back("Group." + side);
      }
      for (const std::string &name : names) {
        MissionResourcesFuzzName(RString(name.c_str()));
        MissionResourcesFuzzName(RString(("@" + name).c_str()));
      }
      // The input's last bytes up to a zero byte as a name of its own.
      const size_t from = size > 24 ? size - 24 : 0;
      MissionResourcesFuzzName(RString(std::string(reinterpret_cast<const char *>(data) + from, size - from).c_str()));
      (void)GetSaveKindName(int(size % 10) - 1);
    }
    MissionConfig().Clear();
    CampaignConfig().Clear();
    Pars().Clear();
  });
}
