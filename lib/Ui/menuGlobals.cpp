#include "lib/Ui/menuGlobals.hpp"

#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/paths.hpp"
#include "lib/Engine/paramFileExt.hpp"

const RString &SingleMissionsFolder() {
  static const RString folder("missions\\");
  return folder;
}

CampaignProgress &CurrentCampaignProgress() {
  static CampaignProgress progress;
  return progress;
}

// ---- sounds of the configuration ----

bool SubtitlesOption = true;

ParamEntryPtr FindSoundClass(const RString &name) {
  ParamEntryPtr sounds = Pars().FindEntry("CfgSounds");
  if (!sounds || !sounds->IsClass() || name.IsEmpty()) return ParamEntryPtr();
  ParamEntryPtr cls = sounds->FindEntry(name.Data());
  return cls && cls->IsClass() ? cls : ParamEntryPtr();
}

bool FindSound(const RString &name, SoundPars &pars) {
  pars = SoundPars();
  const char *text = name.Data() ? name.Data() : "";
  if (text[0] == '@') {
    // The name comes from scripts, mission triggers and peers' messages:
    // it may only name a data file under the working folder.
    if (text[1] && Platform::IsSafeDataName(text + 1)) {
      pars.name = RString(text + 1);
      pars.vol = 1;
      pars.freq = 1;
      pars.distance = 1000;
      pars.volRnd = 0.05f;
      return true;
    }
  } else if (ParamEntryPtr cls = FindSoundClass(name)) {
    ParamEntryPtr sound = cls->FindEntry("sound");
    if (sound && LoadSoundPars(pars, *sound)) return true;
  }
  LogReportLine("Sound %s not found", text);
  return false;
}

float UI3DFieldFactor = 0.5f;
