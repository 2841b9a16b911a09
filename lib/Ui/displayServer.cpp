/*
 * Runs the host's lobby from the choice of a world to the start of role assignment. Choosing a
 * world refills the mission list from _missions, where each row carries its record's index as
 * value and the mission's name as data. Choosing a mission looks for a save and sets _resumeKind,
 * which decides the button texts, whether a restart is asked about and whether the start continues
 * a save. Starting makes the mission current in global state, loads it and then hands it to the
 * network manager, so the order of those steps matters.
 */
#include "lib/Ui/displayServer.hpp"

#include <algorithm>
#include <string>

#include "El/FileServer/fileServer.hpp"
#include "El/QStream/fileBuffer.hpp"
#include "El/QStream/fileFunctions.hpp"
#include "El/QStream/qbank.hpp"
#include "El/QStream/qstream.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "Es/Platform/clocks.hpp"
#include "Es/Platform/files.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Engine/uiViewport.hpp"
#include "lib/Engine/userConfig.hpp"
#include "lib/Mission/missingAddons.hpp"
#include "lib/Mission/missionLoading.hpp"
#include "lib/Mission/missionTemplate.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/controlDrawing.hpp"
#include "lib/Ui/gameConfig.hpp"
#include "lib/Ui/listBoxContainer.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/Ui/multiplayerSession.hpp"
#include "lib/Ui/multiplayerSetup.hpp"
#include "lib/Ui/missionSession.hpp"
#include "lib/Ui/packedMissions.hpp"
#include "lib/Ui/savedGames.hpp"
#include "lib/Ui/uiControls.hpp"
#include "lib/Ui/userProfile.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace {

// Building a std::string from a null pointer is undefined, so a string without data becomes "".
std::string ServerText(const RString &text) { return text.Data() ? text.Data() : ""; }

// The profile entry of the host's difficulty.
constexpr const char *ProfileDifficultyKey = "difficultyMP";

} // namespace

void FillServerWorldList(CListBoxContainer &list) {
  list.Clear();
  ParamEntryPtr worldList = Pars().FindEntry("CfgWorldList");
  ParamEntryPtr worlds = Pars().FindEntry("CfgWorlds");
  const std::string current = Glob().header.worldName.text;
  int selected = 0;
  for (int i = 0; worldList && worldList->IsClass() && i < worldList->GetEntryCount(); ++i) {
    ParamEntryPtr entry = worldList->GetEntry(i);
    if (!entry || !entry->IsClass()) continue;
    const RString name(entry->GetName().Data());
    const RString file = GetWorldFileName(name.Data());
    // Worlds without a file get no row, so a row number is not an index into "CfgWorldList"; the
    // class name in the row's data identifies the world.
    if (file.IsEmpty() || !QIFStreamB::FileExist(file.Data())) continue;
    ParamEntryPtr world = worlds && worlds->IsClass() ? worlds->FindEntry(name.Data()) : ParamEntryPtr();
    // An entry that is not a class is treated as absent: the row is still added, with empty text
    // and no icon name.
    if (world && !world->IsClass()) world = ParamEntryPtr();
    const int row = list.AddString(world ? ControlReadText(*world, "description") : RString());
    list.SetData(row, name);
    RString icon = FindPicture(world ? ControlReadText(*world, "icon") : RString());
    icon.Lower();
    AbstractTextBank *bank = GEngine ? GEngine->TextBank() : nullptr;
    if (bank && !icon.IsEmpty()) list.SetPicture(row, bank->Load(icon.Data()).GetRef());
    if (stricmp(name.Data(), current.c_str()) == 0) selected = row;
  }
  list.SetCurSel(selected, true);
}

int32_t GetServerPort() { return 0; }
RString GetServerPassword() { return RString(); }

void CreateServerDisplay() {
  auto *display = GWorld ? dynamic_cast<Display *>(GWorld->GetOptions()) : nullptr;
  if (!display) return;
  const int32_t port = GetServerPort();
  const RString password = GetServerPassword();
  NetworkManager &network = NetworkManager::GetInstance();
  (void)network.Init(RString(), port, false);
  (void)network.CreateSession(2, RString(), password, 8, false, port, 0, RString(), 0);
  // The results of Init and CreateSession are dropped; whether a server now exists is what decides
  // if the lobby opens.
  if (network.HasServer()) display->SetChild(new DisplayServer());
}

// ---- the lobby ----

DisplayServer::DisplayServer() {
  LoadDisplayResource(Resource);
  if (ParamEntryPtr cls = Pars().FindEntry(Resource); cls && cls->IsClass()) {
    (void)ListReadColor(*cls, "colorEditor", _colorEditor);
    (void)ListReadColor(*cls, "colorWizard", _colorWizard);
    (void)ListReadColor(*cls, "colorMission", _colorMission);
    (void)ListReadColor(*cls, "colorMissionEditor", _colorMissionEditor);
    (void)ListReadColor(*cls, "colorMissionWizard", _colorMissionWizard);
  }
  LoadMPMissions(_missions);
  // The world list selects its row while the controls are being created, before the records are
  // read, so the missions have to be filled in here once more.
  FillMissionList(RString());
  // The default goes in first because LoadDifficulty uses the current value as its fallback.
  _difficulty = Glob().config.diffDefault;
  LoadDifficulty();
  if (CListBoxContainer *difficulties = DifficultyList()) difficulties->SetCurSel(_difficulty, true);
  if (IControl *hidden = GetCtrl(IDCHidden)) hidden->ShowCtrl(false);
}

Control *DisplayServer::OnCreateCtrl(int32_t type, int32_t idc, const ParamEntry &cls) {
  Control *control = Display::OnCreateCtrl(type, idc, cls);
  auto *list = dynamic_cast<CListBoxContainer *>(control);
  switch (idc) {
  case IDCWorldList:
    if (list) FillServerWorldList(*list);
    break;
  case IDCDifficultyList:
    if (list) {
      const AutoArray<DifficultySettings> &levels = Glob().config.diffSettings;
      // Rows are added in table order, so a row number is also the index into diffSettings.
      // OnLBSelChanged and SaveProfileMPDifficulty rely on this.
      for (int i = 0; i < levels.Size(); ++i) list->AddString(levels[i].name);
    }
    break;
  case IDCSliderA:
  case IDCSliderB:
    if (control) {
      (idc == IDCSliderA ? _sliderA : _sliderB) = control;
      control->ShowCtrl(false);
    }
    break;
  default: break;
  }
  return control;
}

void DisplayServer::ReloadMissions(const RString &selectName) {
  // Reading the records and refilling the list belong together, since the rows hold indices into
  // _missions that a new read makes stale.
  LoadMPMissions(_missions);
  FillMissionList(selectName);
}

void DisplayServer::OnSimulate(EntityAI *vehicle) {
  if (!NetworkManager::GetInstance().HasServer()) {
    // An exit code that is already set is kept; without this check each further simulation step
    // would ask to exit again.
    if (GetExitCode() < 0) Exit(2);
    return;
  }
  if (GExternalRequest == 1) {
    ReloadMissions(RString());
    GExternalRequest = 0;
  }
  Display::OnSimulate(vehicle);
}

void DisplayServer::OnLBSelChanged(IControl *control, int32_t row) {
  // A null control maps to -1, which matches none of the lists and goes to the base class.
  switch (control ? control->GetIDC() : -1) {
  case IDCWorldList: FillMissionList(RString()); break;
  case IDCMissionList: UpdateResumeButton(row); break;
  case IDCDifficultyList:
    if (auto *list = dynamic_cast<CListBoxContainer *>(control)) _difficulty = list->GetCurSel();
    SaveDifficulty();
    break;
  default: Display::OnLBSelChanged(control, row); break;
  }
}

void DisplayServer::OnButtonClicked(int32_t idc) {
  switch (idc) {
  case IDCPlay: StartMission(IDCPlay); break;
  case IDCHidden: break;
  case IDCRestart:
    // Without a save a restart loses nothing and starts at once. Otherwise the question is opened
    // and this call ends; the answer arrives in OnChildDestroyed, where exit code 1 starts the
    // mission.
    if (_resumeKind < 0) {
      StartMission(IDCRestart);
    } else {
      MsgBoxButton restart, cancel;
      restart.text = LocalizeStringByName("STR_DISP_XBOX_HINT_MISSION_RESTART");
      restart.key = MsgBoxButton::PadKeyA;
      cancel.text = LocalizeStringByName("STR_DISP_CANCEL");
      cancel.key = MsgBoxButton::PadKeyB;
      CreateMsgBox(3, LocalizeStringByName("STR_XBOX_QUESTION_RESTART_MISSION"), IDDRestartQuestion, false,
                   &restart, &cancel);
    }
    break;
  default: Display::OnButtonClicked(idc); break;
  }
}

void DisplayServer::OnChildDestroyed(int32_t idd, int32_t exitCode) {
  // The base class handles the closed child first; the editor, wizard and restart cases below may
  // open a new one.
  Display::OnChildDestroyed(idd, exitCode);
  NetworkManager &network = NetworkManager::GetInstance();
  switch (idd) {
  case IDDEditor:
  case IDDWizard:
    network.SetServerState(1);
    // The editor or wizard may have added or changed missions, so the records are read again and
    // the current mission's name is selected. With exit code 1 the play button is then pressed for
    // the row this selected.
    ReloadMissions(RString(Glob().header.mission.text));
    if (exitCode == 1) OnButtonClicked(IDCPlay);
    break;
  case IDDSetup: network.SetServerState(1); break;
  case IDDRoles: {
    network.SetMaxPlayers(0x7fffffff);
    CListBoxContainer *missions = MissionList();
    // The save situation may have changed since the role assignment was opened, so the buttons are
    // worked out again for the chosen row.
    UpdateResumeButton(missions ? missions->GetCurSel() : -1);
    break;
  }
  case IDDDeleteMission: {
    CListBoxContainer *missions = MissionList();
    if (exitCode != 1 || !missions || !missions->InList(missions->GetCurSel())) break;
    // The row's data comes from folder listings and parameter files: a
    // name that would lead out of the game's folders deletes nothing.
    const RString file = missions->GetData(missions->GetCurSel());
    if (!file.IsEmpty() && IsRelativePath(file.Data())) (void)DeleteDataFile(file.Data());
    ReloadMissions(RString());
    break;
  }
  case IDDRestartQuestion:
    if (exitCode == 1) StartMission(IDCRestart);
    break;
  default: break;
  }
}

int32_t ProfileMPDifficulty(int32_t fallback) {
  ParamFile profile;
  if (!ParseUserParams(profile)) return fallback;
  ParamEntryPtr entry = profile.FindEntry(ProfileDifficultyKey);
  if (!entry || entry->IsClass() || entry->IsArray()) return fallback;
  // The profile holds the level's name rather than its number, so the name is turned into an index
  // here. A negative result means the name is unknown and gives the fallback.
  const int32_t level = Glob().config.diffNames.GetValue(ServerText(entry->GetValue()).c_str());
  return level >= 0 ? level : fallback;
}

void DisplayServer::LoadDifficulty() { _difficulty = ProfileMPDifficulty(_difficulty); }

void SaveProfileMPDifficulty(int32_t difficulty) {
  const AutoArray<DifficultySettings> &levels = Glob().config.diffSettings;
  // The value indexes the table below, so it is checked first.
  if (difficulty < 0 || difficulty >= levels.Size()) return;
  // A profile that is not there is not made here.
  const RString path = GetCurrentUserParamsPath();
  if (path.IsEmpty() || !QIFStream::FileExists(path.Data())) return;
  (void)SaveProfileText(ProfileDifficultyKey, levels[difficulty].name);
}

void DisplayServer::SaveDifficulty() { SaveProfileMPDifficulty(_difficulty); }

// Returns null when the screen has no such control or it is not a list box, so callers test the
// result. The same holds for the two getters below.
CListBoxContainer *DisplayServer::WorldList() const {
  return dynamic_cast<CListBoxContainer *>(GetCtrl(IDCWorldList));
}

CListBoxContainer *DisplayServer::MissionList() const {
  return dynamic_cast<CListBoxContainer *>(GetCtrl(IDCMissionList));
}

CListBoxContainer *DisplayServer::DifficultyList() const {
  return dynamic_cast<CListBoxContainer *>(GetCtrl(IDCDifficultyList));
}

// Goes from row to value to record, checking both steps. The pointer refers into _missions and
// must not be kept across LoadMPMissions.
const MPMissionInfo *DisplayServer::RecordOfRow(int row) const {
  CListBoxContainer *missions = MissionList();
  if (!missions || !missions->InList(row)) return nullptr;
  const int32_t index = missions->GetValue(row);
  return index >= 0 && index < _missions.Size() ? &_missions[index] : nullptr;
}

// The user's own missions share the editor's colour; placements not named here fall back to the
// plain mission colour.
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
  // The chosen row's name has to be taken before Clear removes the rows.
  if (select.IsEmpty() && missions->InList(missions->GetCurSel())) select = missions->GetData(missions->GetCurSel());
  missions->Clear();
  if (world.IsEmpty()) return;
  for (int i = 0; i < _missions.Size(); ++i) {
    const MPMissionInfo &record = _missions[i];
    // A record without a world is listed under every world; the others must match the chosen
    // world, ignoring case.
    if (!record.world.IsEmpty() && stricmp(record.world.Data(), world.Data()) != 0) continue;
    const int row = missions->AddString(record.displayName.GetLocalizedValue());
    // The index is stored because sorting moves the rows: record 5 may end up in row 0 but still
    // leads back to _missions[5].
    missions->SetValue(row, i);
    missions->SetData(row, record.name);
    // Both states get the same colour, so the placement stays visible on the selected row.
    missions->SetFtColor(row, ColorOf(record.placement));
    missions->SetSelColor(row, ColorOf(record.placement));
  }
  missions->SortItems();
  int selected = 0;
  for (int row = 0; row < missions->GetSize(); ++row) {
    // The search has to follow the sort, as row numbers change there. If several rows carry the
    // name, the first one is taken.
    if (stricmp(ServerText(missions->GetData(row)).c_str(), ServerText(select).c_str()) == 0) {
      selected = row;
      break;
    }
  }
  missions->SetCurSel(selected, false);
  // The selection above sends no event, so OnLBSelChanged does not run and the buttons must be
  // updated directly.
  UpdateResumeButton(missions->GetCurSel());
}

RString DisplayServer::SaveFolderOf(const MPMissionInfo &record, const RString &data) const {
  // A record listed under every world keeps its saves under the world it
  // is shown under.
  RString world = record.world;
  if (world.IsEmpty()) {
    CListBoxContainer *worlds = WorldList();
    if (worlds && worlds->InList(worlds->GetCurSel())) world = worlds->GetData(worlds->GetCurSel());
  }
  // For data "duel" and world "island" this is "duel.island"; an editor mission then gives
  // "UserSaved\mpmissions\duel.island\".
  const std::string missionFolder = ServerText(data) + "." + ServerText(world);
  std::string folder;
  switch (record.placement) {
  case MPEditorMission: folder = "UserSaved\\mpmissions\\" + missionFolder; break;
  case MPConfigMission: {
    ParamEntryPtr missions = Pars().FindEntry("CfgMissions");
    ParamEntryPtr mp = missions && missions->IsClass() ? missions->FindEntry("MPMissions") : ParamEntryPtr();
    ParamEntryPtr cls = mp && mp->IsClass() ? mp->FindEntry(ServerText(data).c_str()) : ParamEntryPtr();
    ParamEntryPtr directory = cls && cls->IsClass() ? cls->FindEntry("directory") : ParamEntryPtr();
    // Each level of the configuration may be missing. Without a plain "directory" value no folder
    // can be named, and the empty result makes the caller offer no save.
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
  // A configured directory may already end in a backslash. Every branch starts with a fixed text,
  // so folder is not empty and back() is valid.
  if (folder.back() != '\\') folder += '\\';
  return RString(folder.c_str());
}

// saveFile is used just when resume is true, for the time in the button's text; otherwise an empty
// one will do. Texts and visibility are set separately, and a missing button is skipped.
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
  // Cleared first, so that every way out without a save leaves -1 and a later start does not take
  // up another mission's save. A missing list or a negative row returns before the buttons are
  // touched.
  _resumeKind = -1;
  CListBoxContainer *missions = MissionList();
  if (!missions || row < 0) return;
  const MPMissionInfo *record = RecordOfRow(row);
  const RString relative = record ? SaveFolderOf(*record, missions->GetData(row)) : RString();
  const RString user = GetUserDirectory();
  if (!relative.IsEmpty() && !user.IsEmpty()) {
    const RString folder((ServerText(user) + ServerText(relative)).c_str());
    _resumeKind = FindResumeSave(folder);
    if (_resumeKind >= 0) {
      // The folder ends in a backslash, so appending the kind's name gives the path of the save
      // file.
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
  // The progress and the global difficulty are reset before the choice is checked, so they are
  // changed even when this returns false. StartRoleAssignment puts the chosen difficulty back
  // later.
  CampaignProgress &progress = CurrentCampaignProgress();
  progress.campaign = progress.battle = progress.mission = RString();
  Glob().config.difficulty = Glob().config.diffDefault;
  const int worldRow = worlds->GetCurSel();
  if (!worlds->InList(worldRow)) return false;
  const RString world = worlds->GetData(worldRow);
  const int row = missions->GetCurSel();
  const MPMissionInfo *record = RecordOfRow(row);
  if (!record) return false;
  const RString data = missions->GetData(row);
  NetworkManager &network = NetworkManager::GetInstance();
  switch (record->placement) {
  case MPPackedMission:
    SetCampaign(false, RString(), true);
    network.InitMission(data, world);
    // A packed mission becomes current under the shared name "__cur_mp". Its real name is
    // therefore set as the save name, to match the name SaveFolderOf builds its folder from.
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
    // The campaign is passed with a trailing backslash, and the mission is taken from its
    // "missions\" folder, the same layout SaveFolderOf uses for campaign saves.
    SetCampaign(false, AppendBackslash(record->campaign), true);
    SetMission(world, data, "missions\\", RString(), RString(), true);
    break;
  default: break; // configuration missions and banks given directly keep the current mission
  }
  return true;
}

void DisplayServer::StartMission(int32_t button) {
  // Noted before any check, so the list also holds requests that did not lead to a start.
  _startRequests.Add(button);
  StartRoleAssignment(button == IDCPlay ? 1 : 0);
}

// Each step can stop the start: no chosen row, a stale value, a mission that cannot be selected or
// one that cannot be loaded. The network manager's save type, mission and state are set after all
// of these have passed.
void DisplayServer::StartRoleAssignment(int32_t confirmed) {
  CListBoxContainer *missions = MissionList();
  if (!missions || !missions->InList(missions->GetCurSel())) return;
  const int row = missions->GetCurSel();
  const int32_t value = missions->GetValue(row);
  // A row left from before the records were read again names none.
  if (value >= _missions.Size()) return;
  // A negative value cannot index the records and is taken as the kind itself, which is why the
  // wizard test below checks the value again before using it.
  const int32_t kind = value < 0 ? value : _missions[value].placement;
  if (kind == MPWizardMission && value >= 0 && _missions[value].world.IsEmpty()) {
    const MsgBoxButton button{LocalizeStringByName("STR_DISP_CONTINUE"), MsgBoxButton::PadKeyA};
    // The box has idd -1, which matches no case in OnChildDestroyed, so closing it triggers no
    // action of the lobby.
    CreateMsgBox(1, FormatLocalizedWithText("STR_LOAD_FAILED", _missions[value].displayName.GetLocalizedValue()), -1,
                 false, &button);
    return;
  }
  if (!SelectMission()) return;
  // The template is emptied before loading, so that nothing of an earlier mission is left in it.
  GMissionTemplate().Clear();
  if (GWorld && GWorld->GetInGameUI()) GWorld->GetInGameUI()->Reset();
  const bool loaded = GetMPSessionHooks().StartScriptedMission();
  // The mission file is parsed just when no scripted mission was started. A failure ends here,
  // before the network manager is told anything further.
  if (!loaded && !ParseMission(true, true, false)) return;
  // Must come after SelectMission, which sets the global difficulty to the default.
  Glob().config.difficulty = _difficulty;

  NetworkManager &network = NetworkManager::GetInstance();
  int32_t save = -1;
  if (_resumeKind >= 0) {
    // With a save of kind 1, the play button passes 1 on as the save type. The restart button
    // leaves it at -1 and has the world delete save 2.
    if (confirmed == 1) save = _resumeKind;
    else if (GWorld) (void)GWorld->DeleteSaveGame(2);
  }
  network.SetSaveType(save);
  // Just editor missions pass their name on; the others give an empty one.
  const RString name = kind == MPEditorMission ? missions->GetData(row) : RString("");
  network.SetupMission(_difficulty, name, !loaded, false, RString(""), kind == MPCampaignMission);
  network.SetServerState(3);
  network.SetPlayerLimits(0x7fffffff, 0);
  // The lobby stays open beneath this child and takes over again in OnChildDestroyed.
  SetChild(new DisplayMultiplayerSetup(kind == MPCampaignMission));
}
