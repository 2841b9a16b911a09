// Topmost display, message boxes and mission selection.
#include "lib/Ui/missionSelect.hpp"

#include <string>

#include "El/Stringtable/stringtable.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/Ui/missionSession.hpp"
#include "lib/World/world.hpp"

Display *GetTopmostDisplay() {
  if (!GWorld || !GWorld->GetOptions()) return nullptr;
  // Options of another type give null here, as does a missing world, so ShowMsgBox then answers
  // false.
  auto *display = dynamic_cast<Display *>(GWorld->GetOptions());
  if (!display) return nullptr;
  ControlsContainer *top = display;
  // Each display has at most one child; the chain ends at the first
  // display without one.
  while (ControlsContainer *child = top->GetChild()) top = child;
  return dynamic_cast<Display *>(top);
}

bool ShowMsgBox(RString text, int32_t flags, int32_t idd) {
  Display *top = GetTopmostDisplay();
  if (!top) return false;
  top->CreateMsgBox(flags, text, idd, false);
  return true;
}

bool ShowMsgBoxLocalized(int32_t stringId, int32_t flags, int32_t idd) {
  return ShowMsgBox(LocalizeString(stringId), flags, idd);
}

bool SelectMissionInFolder(RString name, RString subfolder) {
  const std::string text = name.Data();
  if (text.size() > size_t(MissionNameMaxLength)) return false;
  const size_t dot = text.find('.');
  if (dot == std::string::npos) return false;
  const std::string mission = text.substr(0, dot);
  const size_t next = text.find('.', dot + 1);
  // "a.b.c" has its dots at 1 and 3, so the mission is "a" and the world the 3 - 1 - 1 = 1
  // character "b"; without a second dot the world runs to the end.
  const std::string world = text.substr(dot + 1, next == std::string::npos ? std::string::npos : next - dot - 1);
  SetMission(RString(world.c_str()), RString(mission.c_str()), subfolder, RString(), RString(), true);
  return true;
}

bool SelectMission(RString name) { return SelectMissionInFolder(name, SingleMissionsFolder()); }

bool SelectMissionByPath(RString path) {
  std::string text = path.Data();
  if (text.size() > size_t(MissionNameMaxLength)) return false;
  // The search for the campaigns folder below is case-sensitive; the names handed on are lower
  // case as a result.
  for (char &c : text) c = AsciiLower(c);
  // The file name goes.
  const size_t fileStart = text.rfind('\\');
  if (fileStart == std::string::npos) return false;
  // Cut first, so that a dot in the file name is not taken for the one before the world.
  std::string rest = text.substr(0, fileStart);
  // "mission.world": the world after the last ".".
  const size_t dot = rest.rfind('.');
  if (dot == std::string::npos) return false;
  const std::string world = rest.substr(dot + 1);
  rest.resize(dot);
  const size_t missionStart = rest.rfind('\\');
  if (missionStart == std::string::npos) return false;
  const std::string mission = rest.substr(missionStart + 1);
  const std::string folder = rest.substr(0, missionStart + 1);

  std::string campaign, subfolder;
  static constexpr const char CampaignsFolder[] = "campaigns\\";
  const size_t campaigns = folder.find(CampaignsFolder);
  if (campaigns != std::string::npos) {
    // sizeof counts the terminating zero: 11 - 1 = 10 characters to skip.
    const size_t nameStart = campaigns + sizeof CampaignsFolder - 1;
    const size_t end = folder.find('\\', nameStart);
    // A mission folder directly in the campaigns folder has no campaign.
    if (end == std::string::npos) return false;
    // "campaigns\c\missions\" splits after the separator at 11 into "campaigns\c\" and
    // "missions\".
    campaign = folder.substr(0, end + 1);
    subfolder = folder.substr(end + 1);
  } else {
    subfolder = folder;
  }
  // Every refusal has returned by now, so a bad path leaves the progress, campaign and mission
  // untouched.
  CampaignProgress &progress = CurrentCampaignProgress();
  progress = CampaignProgress();
  // Must come before SetMission, which loads the description from a folder built on the campaign
  // directory. An empty campaign is passed too: it drops the previous directory.
  SetCampaign(false, RString(campaign.c_str()), true);
  SetMission(RString(world.c_str()), RString(mission.c_str()), RString(subfolder.c_str()), RString(), RString(),
             true);
  return true;
}
