#include "lib/Ui/displayServer.hpp"

#include <algorithm>
#include <string>

#include "El/FileServer/fileServer.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "Es/Platform/clocks.hpp"
#include "Es/Platform/files.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/listBoxContainer.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/Ui/missionSession.hpp"
#include "lib/Ui/packedMissions.hpp"
#include "lib/Ui/savedGames.hpp"
#include "lib/Ui/uiControls.hpp"
#include "lib/World/glob.hpp"

namespace {

std::string ServerText(const RString &text) { return text.Data() ? text.Data() : ""; }

} // namespace

DisplayServer::DisplayServer() {
  LoadDisplayResource(Resource);
  ParamEntryPtr cls = Pars().FindEntry(Resource);
  if (!cls || !cls->IsClass()) return;
  (void)ListReadColor(*cls, "colorMission", _colorMission);
  (void)ListReadColor(*cls, "colorMissionEditor", _colorMissionEditor);
  (void)ListReadColor(*cls, "colorMissionWizard", _colorMissionWizard);
}

CListBoxContainer *DisplayServer::WorldList() const {
  return dynamic_cast<CListBoxContainer *>(GetCtrl(IDCWorldList));
}

CListBoxContainer *DisplayServer::MissionList() const {
  return dynamic_cast<CListBoxContainer *>(GetCtrl(IDCMissionList));
}

const ServerMissionRecord *DisplayServer::RecordOfRow(int row) const {
  CListBoxContainer *missions = MissionList();
  if (!missions || !missions->InList(row)) return nullptr;
  const int32_t index = missions->GetValue(row);
  return index >= 0 && index < _missions.Size() ? &_missions[index] : nullptr;
}

PackedColor DisplayServer::ColorOf(int32_t placement) const {
  if (placement == MPEditorMission || placement == MPUserMission) return _colorMissionEditor;
  if (placement == MPWizardMission) return _colorMissionWizard;
  return _colorMission;
}

void DisplayServer::FillMissionList(const RString &selectName) {
  CListBoxContainer *worlds = WorldList();
  CListBoxContainer *missions = MissionList();
  if (!worlds || !missions) return;
  const int worldRow = worlds->GetCurSel();
  const RString world = worlds->InList(worldRow) ? worlds->GetData(worldRow) : RString();
  RString select = selectName;
  if (select.IsEmpty() && missions->InList(missions->GetCurSel())) select = missions->GetData(missions->GetCurSel());
  missions->Clear();
  if (world.IsEmpty()) return;
  for (int i = 0; i < _missions.Size(); ++i) {
    const ServerMissionRecord &record = _missions[i];
    if (!record.world.IsEmpty() && stricmp(record.world.Data(), world.Data()) != 0) continue;
    const int row = missions->AddString(record.displayName.GetLocalizedValue());
    missions->SetValue(row, i);
    missions->SetData(row, record.data);
    missions->SetFtColor(row, ColorOf(record.placement));
    missions->SetSelColor(row, ColorOf(record.placement));
  }
  missions->SortItems();
  int selected = 0;
  for (int row = 0; row < missions->GetSize(); ++row) {
    if (stricmp(ServerText(missions->GetData(row)).c_str(), ServerText(select).c_str()) == 0) {
      selected = row;
      break;
    }
  }
  missions->SetCurSel(selected, false);
  UpdateResumeButton(missions->GetCurSel());
}

RString DisplayServer::SaveFolderOf(const ServerMissionRecord &record, const RString &data) const {
  // A record listed under every world keeps its saves under the world it
  // is shown under.
  RString world = record.world;
  if (world.IsEmpty()) {
    CListBoxContainer *worlds = WorldList();
    if (worlds && worlds->InList(worlds->GetCurSel())) world = worlds->GetData(worlds->GetCurSel());
  }
  const std::string missionFolder = ServerText(data) + "." + ServerText(world);
  std::string folder;
  switch (record.placement) {
  case MPEditorMission: folder = "UserSaved\\mpmissions\\" + missionFolder; break;
  case MPConfigMission: {
    ParamEntryPtr missions = Pars().FindEntry("CfgMissions");
    ParamEntryPtr mp = missions && missions->IsClass() ? missions->FindEntry("MPMissions") : ParamEntryPtr();
    ParamEntryPtr cls = mp && mp->IsClass() ? mp->FindEntry(ServerText(data).c_str()) : ParamEntryPtr();
    ParamEntryPtr directory = cls && cls->IsClass() ? cls->FindEntry("directory") : ParamEntryPtr();
    if (!directory || directory->IsClass() || directory->IsArray()) return RString();
    folder = "Saved\\" + ServerText(directory->GetValue());
    break;
  }
  case MPCampaignMission: folder = "Saved\\" + ServerText(record.campaign) + "\\missions\\" + missionFolder; break;
  default: folder = "Saved\\mpmissions\\" + missionFolder; break;
  }
  // The names come from folder listings and configurations: none may lead
  // out of the user's save folders.
  if (!IsRelativePath(folder.c_str())) return RString();
  if (folder.back() != '\\') folder += '\\';
  return RString(folder.c_str());
}

void DisplayServer::ShowButtons(bool resume, const RString &saveFile) {
  IControl *play = GetCtrl(IDCPlay);
  if (ITextContainer *text = GetTextContainer(play))
    text->SetText(resume ? FormatResumeSaveTime(LocalizeStringByName("STR_SINGLE_RESUME"), saveFile)
                         : LocalizeStringByName("STR_SINGLE_PLAY"));
  if (auto *control = dynamic_cast<Control *>(play)) control->ShowCtrl(true);
  IControl *restart = GetCtrl(IDCRestart);
  if (resume) {
    if (ITextContainer *text = GetTextContainer(restart)) text->SetText(LocalizeStringByName("STR_SINGLE_RESTART"));
  }
  if (auto *control = dynamic_cast<Control *>(restart)) control->ShowCtrl(resume);
}

void DisplayServer::UpdateResumeButton(int row) {
  _resumeKind = -1;
  CListBoxContainer *missions = MissionList();
  if (!missions || row < 0) return;
  const ServerMissionRecord *record = RecordOfRow(row);
  const RString relative = record ? SaveFolderOf(*record, missions->GetData(row)) : RString();
  const RString user = GetUserDirectory();
  if (!relative.IsEmpty() && !user.IsEmpty()) {
    const RString folder((ServerText(user) + ServerText(relative)).c_str());
    _resumeKind = FindResumeSave(folder);
    if (_resumeKind >= 0) {
      ShowButtons(true, RString((ServerText(folder) + ServerText(GetSaveKindName(_resumeKind))).c_str()));
      return;
    }
  }
  ShowButtons(false, RString());
}

bool DisplayServer::SelectMission() {
  CListBoxContainer *worlds = WorldList();
  CListBoxContainer *missions = MissionList();
  if (!worlds || !missions) return false;
  CampaignProgress &progress = CurrentCampaignProgress();
  progress.campaign = progress.battle = progress.mission = RString();
  Glob().config.difficulty = Glob().config.diffDefault;
  const int worldRow = worlds->GetCurSel();
  if (!worlds->InList(worldRow)) return false;
  const RString world = worlds->GetData(worldRow);
  const int row = missions->GetCurSel();
  const ServerMissionRecord *record = RecordOfRow(row);
  if (!record) return false;
  const RString data = missions->GetData(row);
  NetworkManager &network = NetworkManager::GetInstance();
  switch (record->placement) {
  case MPPackedMission:
    SetCampaign(false, RString(), true);
    network.InitMission(data, world);
    SetMission(world, "__cur_mp", GMPMissionsSubdirectory, RString(), RString(), true);
    MissionSession().SetMissionSaveName(data);
    break;
  case MPEditorMission:
  case MPUserMission:
    SetCampaign(true, RString(), true);
    // An existing folder is fine; one that cannot be made shows as a
    // mission that cannot be loaded.
    CreatePath(RString((ServerText(GetBaseDirectory()) + "MPMissions\\").c_str()));
    network.InitMission(RString(), RString());
    SetMission(world, data, GMPMissionsSubdirectory, RString(), RString(), true);
    break;
  case MPMissionFolder:
    SetCampaign(false, RString(), true);
    network.InitMission(RString(), RString());
    SetMission(world, data, GMPMissionsSubdirectory, RString(), RString(), true);
    break;
  case MPWizardMission: StartMissionFromParFile(data, missions->GetText(row), true); break;
  case MPCampaignMission:
    SetCampaign(false, AppendBackslash(record->campaign), true);
    SetMission(world, data, "missions\\", RString(), RString(), true);
    break;
  default: break; // configuration missions and banks given directly keep the current mission
  }
  return true;
}
