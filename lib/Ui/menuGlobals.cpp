#include "lib/Ui/menuGlobals.hpp"

const RString &SingleMissionsFolder() {
  static const RString folder("missions\\");
  return folder;
}

CampaignProgress &CurrentCampaignProgress() {
  static CampaignProgress progress;
  return progress;
}

float UI3DFieldFactor = 0.5f;
