// The single mission display: the mission list and its reload, the lock
// and done keys, the overview, the difficulty choice and the start, resume
// and restart of the selected mission with the children of the start chain.
#include "lib/Ui/singleMission.hpp"

#include <string>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/qbank.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/AI/aiStats.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Ui/campaignFlow.hpp"
#include "lib/Ui/controlDrawing.hpp"
#include "lib/Ui/controlObjectContainer.hpp"
#include "lib/Ui/cutsceneDisplays.hpp"
#include "lib/Ui/folderWalk.hpp"
#include "lib/Ui/gameConfig.hpp"
#include "lib/Ui/listBoxContainer.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/Ui/missionResources.hpp"
#include "lib/Ui/menuHelpers.hpp"
#include "lib/Ui/missionSelect.hpp"
#include "lib/Ui/missionSession.hpp"
#include "lib/Ui/missionStart.hpp"
#include "lib/Ui/packedMissions.hpp"
#include "lib/Ui/savedGames.hpp"
#include "lib/Ui/uiControls.hpp"
#include "lib/Ui/userProfile.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/progress.hpp"
#include "lib/World/world.hpp"

namespace {

// The first spelling is used to list folders and read their names, the second to build the paths
// of overviews, saves and the missions to start. They differ only in case.
constexpr const char *SingleMissionsRoot = "Missions\\";
constexpr const char *SingleMissionsData = "missions\\";
// The table a folder's own strings are read from while it is listed.
constexpr const char *SingleMissionTable = "Temporary";
constexpr float SingleMissionTablePriority = 2.0f;
constexpr const char *SingleMissionPackedExtension = ".pbo";

// Data can be null for an empty string, and building a std::string from a null pointer is
// undefined.
std::string SingleMissionText(const RString &text) { return text.Data() ? text.Data() : ""; }

// The text with one '\' at its end; empty stays empty.
std::string SingleMissionFolderOf(const std::string &text) {
  // "Coop" becomes "Coop\". Empty is left alone because an empty current folder means the top of
  // the list, which UpdateTitle tests for and the joined paths rely on.
  if (text.empty() || text.back() == '\\') return text;
  return text + "\\";
}

// "STR_DIR_NAME" of the folder's "stringtable.csv" (folder ending in '\');
// empty when it has none. The table is dropped again.
RString SingleMissionDirName(const std::string &folder) {
  // The table is dropped before loading so that nothing left in it can answer for this folder, and
  // again afterwards so that the next folder without a table does not inherit this name.
  UnloadStringtable(SingleMissionTable);
  (void)LoadStringtable(SingleMissionTable, (folder + "stringtable.csv").c_str(), SingleMissionTablePriority, true);
  const RString name = TryLocalizeStringByName("STR_DIR_NAME");
  UnloadStringtable(SingleMissionTable);
  return name;
}

// The entries of a text array of the class; empty without one.
std::vector<std::string> SingleMissionArray(const ParamEntry &cls, const char *name) {
  std::vector<std::string> out;
  ParamEntryPtr entry = cls.FindEntry(name);
  if (!entry || !entry->IsArray()) return out;
  for (int i = 0; i < entry->GetSize(); ++i) out.push_back(SingleMissionText((*entry)[i].GetValueInterned()));
  return out;
}

// Keys are compared without regard to case, so the spelling in the profile may differ from the one
// in the mission.
bool SingleMissionKeyActive(const AutoArray<RString> &activeKeys, const std::string &key) {
  for (int i = 0; i < activeKeys.Size(); ++i)
    if (stricmp(SingleMissionText(activeKeys[i]).c_str(), key.c_str()) == 0) return true;
  return false;
}

// The colour with its alpha halved (the byte shifted right by one).
PackedColor SingleMissionFaded(PackedColor color) {
  const uint32_t argb = color.Value();
  // The shift binds tighter than the |, so only the top byte changes: 0x80FF8040 becomes
  // 0x40FF8040, and an alpha of 0xFF becomes 0x7F.
  return PackedColor((argb & 0xFFFFFFu) | ((argb >> 24) >> 1) << 24);
}

Ref<Texture> SingleMissionIcon(const ParamEntry &cls, const char *name) {
  const RString texture = ControlReadText(cls, name);
  return texture.IsEmpty() ? Ref<Texture>() : GlobLoadTexture(texture.Data());
}

// A control that the resource does not have, or that holds no text, is passed over, so layouts may
// leave controls out.
void SingleMissionSetText(const Display &display, int32_t idc, const RString &text) {
  if (ITextContainer *holder = GetTextContainer(display.GetCtrl(idc))) holder->SetText(text);
}

void SingleMissionShow(const Display &display, int32_t idc, bool show) {
  if (IControl *control = display.GetCtrl(idc)) control->ShowCtrl(show);
}

// The name without its last "." part; the whole name without one.
std::string SingleMissionWithoutWorld(const std::string &name) {
  // Only the last part goes: "01.Attack.Intro" gives "01.Attack".
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

// The extension of the mounted folder "missions\__cur_sp.world\".
std::string SingleMissionMountedWorld(const std::string &folder) {
  // "missions\__cur_sp.intro\" gives "intro". The trailing '\' has to go first or it would end up
  // in the world's name.
  std::string text = folder;
  while (!text.empty() && text.back() == '\\') text.pop_back();
  const size_t dot = text.rfind('.');
  return dot == std::string::npos ? std::string(NoWorldName) : text.substr(dot + 1);
}

// The number of difficulty levels.
int32_t SingleMissionLevelCount() { return Glob().config.diffNames.RowCount(); }

} // namespace

// ---- construction ----

DisplaySingleMission::DisplaySingleMission(const RString &root)
    : _root(root), _baseDir(SingleMissionFolderOf(SingleMissionText(root)).c_str()), _currentDir(_baseDir) {
  // The controls must exist before the steps below: LoadMissions fills the list that OnCreateCtrl
  // remembered and UpdateOverview fills the overview.
  LoadDisplayResource(Resource);
  // The icons are needed before LoadMissions, because each row takes its picture when it is added.
  if (ParamEntryPtr cls = Pars().FindEntry(Resource); cls && cls->IsClass()) {
    _iconNone = SingleMissionIcon(*cls, "none");
    _iconDone = SingleMissionIcon(*cls, "done");
    _iconLocked = SingleMissionIcon(*cls, "locked");
  }
  // Only a plain value is accepted. It is stored with its closing '\' because FindOverview appends
  // the file name directly.
  if (ParamEntryPtr locked = Pars().FindEntry("overviewLockedMission"); locked && !locked->IsClass() &&
                                                                        !locked->IsArray())
    _overviewLocked = RString(SingleMissionFolderOf(SingleMissionText(locked->GetValue())).c_str());
  LoadMissions();
  // The overview follows the selected row, so it can only come after the list has been filled.
  UpdateOverview();
  LoadDifficulty();
  UpdateDifficultyText();
  _pendingExit = -1;
}

Ref<Display> CreateDisplaySingleMission(Display *) { return Ref<Display>(new DisplaySingleMission(RString(""))); }

Ref<Display> CreateMissionDisplay(Display *, const RString &root) {
  // The root comes from a mission script: the list stays inside "Missions\".
  if (!IsRelativePath(root.Data() ? root.Data() : "")) return Ref<Display>();
  return Ref<Display>(new DisplaySingleMission(root));
}

Control *DisplaySingleMission::OnCreateCtrl(int32_t type, int32_t idc, const ParamEntry &cls) {
  Control *control = Display::OnCreateCtrl(type, idc, cls);
  if (idc == IDCList) {
    // The cast gives null when the resource defines another type of control under this idc. The
    // methods using _list and _overview check for null and then do without them.
    _list = dynamic_cast<CListBoxContainer *>(control);
  } else if (idc == IDCOverview) {
    _overview = dynamic_cast<CHTML *>(control);
    if (control) control->EnableCtrl(false);
  }
  return control;
}

// ---- the list ----

int DisplaySingleMission::SelectedRow() const {
  // Gives -1 without a list or when the selection is not an existing row, as in an empty list.
  // Callers rely on this: once the row is 0 or more they use _list without another check.
  if (!_list) return -1;
  const int row = _list->GetCurSel();
  return _list->InList(row) ? row : -1;
}

void DisplaySingleMission::UpdateTitle() {
  RString title;
  if (_currentDir.IsEmpty()) {
    title = LocalizeStringByName("STR_DISP_SINGLE_TITLE");
  } else {
    // The folder's own name from its string table is preferred; without one the title is the last
    // part of the path, so "Coop\Night\" shows as "Night".
    title = SingleMissionDirName(std::string(SingleMissionsRoot) + SingleMissionText(_currentDir));
    if (title.IsEmpty()) {
      std::string folder = SingleMissionText(_currentDir);
      while (!folder.empty() && folder.back() == '\\') folder.pop_back();
      const size_t slash = folder.rfind('\\');
      title = RString((slash == std::string::npos ? folder : folder.substr(slash + 1)).c_str());
    }
  }
  SingleMissionSetText(*this, IDCTitle, title);
}

bool DisplaySingleMission::IsMissionUnlocked(const ParamEntry &description, const AutoArray<RString> &activeKeys) {
  ParamEntryPtr keys = description.FindEntry("keys");
  // A description without a key list or without a plain limit is open from the start.
  if (!keys || !keys->IsArray()) return true;
  ParamEntryPtr limit = description.FindEntry("keysLimit");
  if (!limit || limit->IsClass() || limit->IsArray()) return true;
  int found = 0;
  // With keys "a", "b" and "c" and a limit of 2, the active keys "a" and "c" open the mission. A
  // key listed twice counts twice, and a limit of 0 is met without any key.
  for (const std::string &key : SingleMissionArray(description, "keys"))
    if (SingleMissionKeyActive(activeKeys, key)) ++found;
  return found >= limit->GetInt();
}

bool DisplaySingleMission::IsMissionDone(const AutoArray<RString> &activeKeys, const ParamEntry &description) {
  // One active key out of "doneKeys" is enough, unlike the count needed for unlocking; a mission
  // without such keys is never shown as done.
  for (const std::string &key : SingleMissionArray(description, "doneKeys"))
    if (SingleMissionKeyActive(activeKeys, key)) return true;
  return false;
}

void DisplaySingleMission::AddLockedRow() {
  // The row shows the same text for each locked mission and gets no data, so its value must be
  // tested before it is used as a mission. The callers have already made sure that _list exists.
  const int row = _list->AddString(LocalizeStringByName("STR_LOCKED_MISSION"));
  _list->SetValue(row, SingleMissionRow::Locked);
  _list->SetPicture(row, _iconLocked);
  // The row's own colours are faded to half their alpha, so it keeps the hue of the list and only
  // looks dimmer.
  _list->SetFtColor(row, SingleMissionFaded(_list->GetFtColor(row)));
  _list->SetSelColor(row, SingleMissionFaded(_list->GetSelColor(row)));
}

void DisplaySingleMission::AddPackedMission(const RString &path, int32_t value) {
  if (!_list) return;
  const std::string text = SingleMissionText(path);
  const size_t slash = text.find_last_of("\\/");
  const std::string file = slash == std::string::npos ? text : text.substr(slash + 1);
  // The path arrives without ".pbo", so the file name must still have a dot before the world's
  // name: "raid.intro" is a mission, "notes" is ignored.
  if (file.find('.') == std::string::npos) return;
  ParamFile description;
  {
    // Packed missions come from other players: the bank is closed on every
    // way out, and nothing read from it runs.
    QFBank bank;
    if (bank.Open(text.c_str())) (void)ReadMissionDescription(description, bank);
  }
  // _showAll skips the lock test; it is switched on by the debug request handled in OnSimulate.
  if (!_showAll && !IsMissionUnlocked(description, _activeKeys)) {
    AddLockedRow();
    return;
  }
  const bool done = IsMissionDone(_activeKeys, description);
  LocalizedString name;
  ReadBriefingName(name, path, false);
  const int row = _list->AddString(name.GetLocalizedValue());
  // A packed row keeps only the file name, as _currentDir supplies the folder when the path is
  // built again. For other values the full path is stored.
  _list->SetData(row, value == SingleMissionRow::Packed ? RString(file.c_str()) : path);
  _list->SetValue(row, value);
  _list->SetPicture(row, done ? _iconDone : _iconNone);
}

void DisplaySingleMission::LoadMissions() {
  // The title is set even without a list, so it still follows the current folder.
  UpdateTitle();
  if (!_list) return;
  // Passing the text through "%s" keeps a percent sign in a translation from being read as a
  // format.
  Ref<Progress> progress =
      StartProgress(false, FormatString("%s", SingleMissionText(LocalizeStringByName("STR_LOAD_WORLD")).c_str()));

  // The keys are read again on each load, before the rows are made, so that keys gained in the
  // mission just played unlock or mark missions at once.
  _activeKeys.Clear();
  {
    ParamFile profile;
    if (ParseUserParams(profile))
      for (const std::string &key : SingleMissionArray(profile, "activeKeys")) _activeKeys.Add(RString(key.c_str()));
  }

  // The selection has to be noted before Clear. Value and data are kept rather than the index,
  // since the rows may come back in another order.
  const int selected = SelectedRow();
  const bool remembered = selected >= 0;
  const RString selectedData = remembered ? _list->GetData(selected) : RString();
  const int32_t selectedValue = remembered ? _list->GetValue(selected) : 0;
  _list->Clear();

  const std::string dir = std::string(SingleMissionsRoot) + SingleMissionText(_currentDir);
  std::vector<std::string> packed, folders;
  (void)ForEachFileInFolder(
      RString(dir.c_str()),
      [](const FolderItem &item) {
        const std::string name = SingleMissionText(item.name);
        const size_t dot = name.rfind('.');
        // The extension is matched without regard to case, so "RAID.INTRO.PBO" is accepted too.
        return dot != std::string::npos && stricmp(name.c_str() + dot, SingleMissionPackedExtension) == 0;
      },
      [&](const FolderItem &item) {
        (item.isFolder ? folders : packed).push_back(SingleMissionText(item.name));
        return false;
      });

  for (const std::string &name : packed) {
    // The four characters cut off are the length of ".pbo": "raid.intro.pbo" becomes "raid.intro".
    AddPackedMission(RString((dir + name.substr(0, name.size() - 4)).c_str()), SingleMissionRow::Packed);
    ProgressRefresh();
  }
  for (const std::string &name : folders) {
    // This passes over "." and ".." as well as folders whose names start with a dot.
    if (name.empty() || name[0] == '.') continue;
    const std::string folder = dir + name + "\\";
    // A dot in the name tells a mission from a plain folder: "raid.intro" is a mission in the
    // world "intro", "Coop" is a folder to open.
    if (name.find('.') != std::string::npos) {
      ParamFile description;
      (void)ReadMissionDescription(description, RString(folder.c_str()));
      if (!_showAll && !IsMissionUnlocked(description, _activeKeys)) {
        AddLockedRow();
      } else {
        const bool done = IsMissionDone(_activeKeys, description);
        LocalizedString text;
        ReadBriefingName(text, RString((dir + name).c_str()), true);
        const int row = _list->AddString(text.GetLocalizedValue());
        _list->SetData(row, RString(name.c_str()));
        _list->SetValue(row, SingleMissionRow::Mission);
        _list->SetPicture(row, done ? _iconDone : _iconNone);
      }
    } else {
      RString text = SingleMissionDirName(folder);
      if (text.IsEmpty()) text = RString(name.c_str());
      // The dots mark a folder for the player only; the row's data keeps the real name, which
      // PlaySelected appends to the current folder.
      const int row = _list->AddString(text + RString("..."));
      _list->SetData(row, RString(name.c_str()));
      _list->SetValue(row, SingleMissionRow::Folder);
      _list->SetPicture(row, _iconNone);
    }
    ProgressRefresh();
  }

  // Sorting by value groups the kinds of rows. It moves rows, so the remembered one is searched
  // for afterwards.
  _list->SortItemsByValue();
  int select = 0;
  // Value and data must both match, because a packed mission and a mission folder can both be
  // called "raid.intro". Without a match, row 0 is selected.
  if (remembered)
    for (int i = 0; i < _list->GetSize(); ++i)
      if (_list->GetValue(i) == selectedValue &&
          stricmp(SingleMissionText(_list->GetData(i)).c_str(), SingleMissionText(selectedData).c_str()) == 0) {
        select = i;
        break;
      }
  // LoadMissions does not refresh the overview itself; each caller runs UpdateOverview next.
  _list->SetCurSel(select, false);
  if (progress) progress->Finish();
}

// ---- the overview ----

RString DisplaySingleMission::FindOverview(const RString &folder) {
  // The folder must end in '\': "missions\Coop\" looks for "missions\Coop\overview". An empty
  // answer means there is nothing to load.
  return FindLocalizedHtml(folder + RString("overview"));
}

void DisplaySingleMission::UpdateOverview() {
  // Cleared first, so that a row that offers no resume does not keep the save of the row before;
  // PlaySelected decides by this value.
  _saveKind = -1;
  if (_overview) _overview->Init();
  for (int32_t idc : {107, 108, 109}) SingleMissionShow(*this, idc, false);
  const auto showOverview = [this](const RString &folder) {
    const RString file = FindOverview(folder);
    if (_overview && !file.IsEmpty()) (void)_overview->Load(file, false);
  };
  const int row = SelectedRow();
  if (row < 0) {
    SingleMissionShow(*this, IDCPlay, false);
    SingleMissionShow(*this, IDCRestart, false);
    return;
  }
  // Past this point the row is valid. The path has no closing '\', because the save lookup and the
  // mounting take the bare mission name and the folder cases add it themselves.
  const std::string data = SingleMissionText(_list->GetData(row));
  const std::string path = std::string(SingleMissionsData) + SingleMissionText(_currentDir) + data;
  switch (_list->GetValue(row)) {
  case SingleMissionRow::Locked:
    SingleMissionShow(*this, IDCPlay, false);
    SingleMissionShow(*this, IDCRestart, false);
    // A locked row shows the general text from the configured folder, not the mission's own, and
    // offers nothing to play.
    showOverview(_overviewLocked);
    return;
  case SingleMissionRow::Folder:
    showOverview(RString((path + "\\").c_str()));
    // The play button doubles as the button that opens the folder, matching what PlaySelected does
    // for such a row.
    SingleMissionSetText(*this, IDCPlay, LocalizeStringByName("STR_SINGLE_OPEN"));
    SingleMissionShow(*this, IDCPlay, true);
    SingleMissionShow(*this, IDCRestart, false);
    return;
  case SingleMissionRow::Packed: {
    // The overview lies inside the packed file, so the mission is mounted as soon as its row is
    // selected, not only when it is started.
    const RString mounted = MountPackedMission(RString(path.c_str()));
    if (mounted.IsEmpty()) return;
    showOverview(mounted);
    break;
  }
  default:
    showOverview(RString((path + "\\").c_str()));
    break;
  }
  // Saves are looked up under the mission's own path, not the mounted one, because the mount name
  // is the same for each packed mission.
  const RString saves = GetSaveDirectoryOf(RString(path.c_str()));
  if (!saves.IsEmpty()) _saveKind = FindResumeSave(saves);
  // Without a save there is nothing to restart, so only the play button is offered; with one it
  // becomes resume, showing the time of the save, and the restart button appears beside it.
  if (_saveKind < 0) {
    SingleMissionSetText(*this, IDCPlay, LocalizeStringByName("STR_SINGLE_PLAY"));
    SingleMissionShow(*this, IDCPlay, true);
    SingleMissionShow(*this, IDCRestart, false);
    return;
  }
  SingleMissionSetText(*this, IDCPlay,
                       FormatResumeSaveTime(LocalizeStringByName("STR_SINGLE_RESUME"),
                                            saves + GetSaveKindName(_saveKind)));
  SingleMissionShow(*this, IDCPlay, true);
  SingleMissionSetText(*this, IDCRestart, LocalizeStringByName("STR_SINGLE_RESTART"));
  SingleMissionShow(*this, IDCRestart, true);
}

// ---- the difficulty and the profile ----

void DisplaySingleMission::LoadDifficulty() {
  const Config &config = Glob().config;
  // The default is set first, so a profile that is missing, has no such entry or names an unknown
  // level leaves a usable choice.
  _difficulty = config.diffDefault;
  ParamFile profile;
  if (!ParseUserParams(profile)) return;
  ParamEntryPtr entry = profile.FindEntry("difficulty");
  if (!entry || entry->IsClass() || entry->IsArray()) return;
  const int32_t level = config.diffNames.GetValue(SingleMissionText(entry->GetValue()).c_str());
  if (level >= 0) _difficulty = level;
}

void DisplaySingleMission::SaveDifficulty() {
  const Config &config = Glob().config;
  // Without a valid level nothing is written and the profile keeps its former choice.
  if (_difficulty < 0 || _difficulty >= SingleMissionLevelCount()) return;
  // The level's name as its class gives it; the names' table keeps it in
  // lower case.
  RString name = _difficulty < config.diffSettings.Size() ? config.diffSettings[_difficulty].name : RString();
  // The settings table may be shorter than the table of names or hold an empty name; the name
  // table then supplies the text.
  if (name.IsEmpty()) name = RString(config.diffNames.GetName(_difficulty).Data());
  (void)SaveProfileText("difficulty", name);
}

void DisplaySingleMission::UpdateDifficultyText() {
  const Config &config = Glob().config;
  if (_difficulty < 0 || _difficulty >= SingleMissionLevelCount()) return;
  // The level's description is shown when there is one, else its name.
  RString text = _difficulty < config.diffSettings.Size() ? config.diffSettings[_difficulty].description : RString();
  if (text.IsEmpty()) text = RString(config.diffNames.GetName(_difficulty).Data());
  SingleMissionSetText(*this, IDCDifficulty, LocalizeReference(SingleMissionText(text).c_str()));
}

void DisplaySingleMission::SaveLastMission() {
  const int row = SelectedRow();
  // Only the row's own name is stored, without the folder it was listed in.
  if (row >= 0) (void)SaveProfileText("lastSPMission", _list->GetData(row));
}

// ---- starting ----

bool DisplaySingleMission::StartSelectedMission() {
  const int row = SelectedRow();
  if (row < 0) return false;
  // The choice takes effect in the global configuration here, before any part of the mission is
  // set up.
  Glob().config.difficulty = _difficulty;
  ResetMissionInterface();
  CampaignProgress &progress = CurrentCampaignProgress();
  // Progress left over from a campaign is emptied, so that a mission started from this list is not
  // taken for a part of it.
  progress.campaign = progress.battle = progress.mission = RString();
  SetCurrentCampaign(RString());

  const std::string data = SingleMissionText(_list->GetData(row));
  const std::string folder = std::string(SingleMissionsData) + SingleMissionText(_currentDir);
  if (_list->GetValue(row) == SingleMissionRow::Packed) {
    const RString mounted = MountPackedMission(RString((folder + data).c_str()));
    if (mounted.IsEmpty()) return false;
    // The mission runs under the shared mount name "__cur_sp", with the world read back from the
    // mounted folder's extension.
    SetMissionInSubdirectory(RString(SingleMissionMountedWorld(SingleMissionText(mounted)).c_str()), "__cur_sp",
                             SingleMissionsFolder(), true);
    // The save name is set to the mission's own, or all packed missions would share the saves of
    // "__cur_sp". In "Coop\", the row "raid.intro" gives "Coop\raid".
    MissionSession().SetMissionSaveName(
        RString((SingleMissionText(_currentDir) + SingleMissionWithoutWorld(data)).c_str()));
  } else if (data.find('.') == std::string::npos ||
             !SelectMissionInFolder(RString(data.c_str()), RString(folder.c_str()))) {
    // A row whose name has no world part, or whose folder cannot be selected, starts nothing.
    return false;
  }
  // The mission is remembered only once it could be selected, so a failed choice does not replace
  // the last one.
  SaveLastMission();
  GStats._campaign.Clear();
  GStats.ClearMultiplayer();
  if (StartCurrentMission(this, false)) return true;
  // When the start fails the display stays open, so the list and the overview are built again.
  Reload();
  return false;
}

void DisplaySingleMission::ResumeSelectedMission() {
  const int row = SelectedRow();
  // The caller must also have found a save: _saveKind has to be 0 or more and belong to this row,
  // as UpdateOverview leaves it.
  if (row < 0) return;
  CampaignProgress &progress = CurrentCampaignProgress();
  progress.campaign = progress.battle = progress.mission = RString();
  SetCurrentCampaign(RString());
  const std::string data = SingleMissionText(_list->GetData(row));
  const size_t dot = data.rfind('.');
  const std::string world = dot == std::string::npos ? std::string() : data.substr(dot + 1);
  // "raid.intro" is split at its last dot into the world "intro" and the mission "raid". Without a
  // dot the world is empty and the whole text is the mission.
  SetMission(RString(world.c_str()), RString(data.substr(0, dot).c_str()),
             RString((std::string(SingleMissionsData) + SingleMissionText(_currentDir)).c_str()), RString(),
             RString(), true);
  SaveLastMission();
  // The mission must be set before this, and a load that fails leaves the player in the list with
  // all saves kept.
  if (LoadGameOrReport(_saveKind) != 0) return;
  // The continue save is deleted only after the load has succeeded, since it may be the very one
  // that was loaded.
  if (GWorld) (void)GWorld->DeleteSaveGame(ContinueSaveKind);
  ResetTitleEffect();
  SetChild(new DisplayMission());
}

void DisplaySingleMission::SelectDifficulty() {
  // The chosen level comes back through OnChildDestroyed, which then starts the mission.
  SetChild(new DisplaySelectDifficulty(this, -1, DisplaySelectDifficulty::Resource, GetEnableSimulation()));
}

void DisplaySingleMission::Reload() {
  // The list goes first because the overview depends on the row selected in it.
  LoadMissions();
  UpdateOverview();
}

void DisplaySingleMission::RestartMission() {
  SetChild(new DisplayMission(false, true));
  if (!GWorld) return;
  (void)SetUpMissionWorld(World::GModeArcade);
  // The world is told of the start only after it has been set up for the mission.
  GWorld->OnMissionStarted(false);
}

// ---- events ----

void DisplaySingleMission::PlaySelected(bool restart) {
  const int row = SelectedRow();
  if (row < 0) return;
  switch (_list->GetValue(row)) {
  case SingleMissionRow::Locked: return;
  case SingleMissionRow::Folder:
    // From "Coop\", the row "Night" leads to "Coop\Night\"; the closing '\' keeps the result ready
    // for the next join.
    _currentDir = _currentDir + _list->GetData(row) + RString("\\");
    LoadMissions();
    UpdateOverview();
    return;
  default: break;
  }
  // A restart with a save asks first, and the answer arrives in OnChildDestroyed. Without a save a
  // restart goes the same way as a plain start.
  if (restart && _saveKind >= 0) {
    const MsgBoxButton ok{LocalizeStringByName("STR_DISP_XBOX_HINT_MISSION_RESTART"), MsgBoxButton::PadKeyA};
    const MsgBoxButton cancel{LocalizeStringByName("STR_DISP_CANCEL"), MsgBoxButton::PadKeyB};
    CreateMsgBox(3, LocalizeStringByName("STR_XBOX_QUESTION_RESTART_MISSION"), IDDRestartQuestion, false, &ok,
                 &cancel);
  } else if (!restart && _saveKind >= 0) {
    // Playing a mission that has a save continues it; the difficulty is not asked for.
    ResumeSelectedMission();
  } else if (GetCtrl(IDCDifficulty)) {
    (void)StartSelectedMission();
  } else {
    // A display without its own difficulty control has to ask for the level before it can start.
    SelectDifficulty();
  }
}

void DisplaySingleMission::OnButtonClicked(int32_t idc) {
  switch (idc) {
  case IDCPlay: PlaySelected(false); return;
  case IDCRestart: PlaySelected(true); return;
  case IDCBack: {
    // Back climbs one folder at a time and leaves the display only from the folder it was opened
    // on, so it does not rise above that folder.
    if (stricmp(SingleMissionText(_currentDir).c_str(), SingleMissionText(_baseDir).c_str()) != 0) {
      std::string folder = SingleMissionText(_currentDir);
      if (!folder.empty() && folder.back() == '\\') folder.pop_back();
      const size_t slash = folder.rfind('\\');
      // "Coop\Night\" loses its last '\' and is cut after the one before, giving "Coop\"; from
      // "Coop\" no '\' remains and the result is the empty top folder.
      _currentDir = RString(slash == std::string::npos ? "" : folder.substr(0, slash + 1).c_str());
      LoadMissions();
      UpdateOverview();
      return;
    }
    if (ControlObjectContainerAnim *animation = GetAnimatedObject(*this, IDCAnimation)) {
      // With an animation the exit waits: the code is kept here and OnCtrlClosed leaves with it
      // once the animation has closed.
      _pendingExit = IDCBack;
      animation->Close();
    } else if (GetExitCode() < 0) {
      Exit(IDCBack);
    }
    return;
  }
  case IDCDifficulty: {
    const int32_t count = SingleMissionLevelCount();
    // The levels go round: with three of them 0, 1, 2 and then 0 again. The test for 0 levels
    // avoids a division by zero.
    _difficulty = count > 0 ? (_difficulty + 1) % count : 0;
    SaveDifficulty();
    UpdateDifficultyText();
    return;
  }
  default: Display::OnButtonClicked(idc); return;
  }
}

void DisplaySingleMission::OnLBSelChanged(IControl *control, int32_t index) {
  if (control && control->GetIDC() == IDCList) UpdateOverview();
}

void DisplaySingleMission::OnLBDblClick(int32_t idc, int32_t index) {
  // A double click acts as the play button, so it opens a folder, resumes or starts depending on
  // the row.
  if (idc == IDCList) OnButtonClicked(IDCPlay);
}

void DisplaySingleMission::OnCtrlClosed(int32_t idc) {
  if (idc == IDCAnimation && GetExitCode() < 0) Exit(_pendingExit);
}

void DisplaySingleMission::OnSimulate(EntityAI *vehicle) {
  if (GWorld && GWorld->_debugRequest == ShowAllRequest) {
    // The request is cleared so that it is served once; _showAll then stays on for this display,
    // and later loads keep ignoring the locks.
    GWorld->_debugRequest = 0;
    _showAll = true;
    LoadMissions();
    UpdateOverview();
  }
  Display::OnSimulate(vehicle);
}

void DisplaySingleMission::OnChildDestroyed(int32_t idd, int32_t exitCode) {
  // The difficulty choice is read before the base handler lets it go.
  Ref<Display> child(dynamic_cast<Display *>(GetChild()));
  Display::OnChildDestroyed(idd, exitCode);
  switch (idd) {
  case IDDRestartQuestion:
    if (exitCode != 1) return;
    // The same choice as in PlaySelected, but without looking at the save, because the player has
    // just agreed to start over.
    if (GetCtrl(IDCDifficulty)) (void)StartSelectedMission();
    else SelectDifficulty();
    return;
  case DisplaySelectDifficulty::IDD: {
    if (exitCode != 1) return;
    const auto *choice = dynamic_cast<const DisplaySelectDifficulty *>(child.GetRef());
    const int32_t level = choice ? choice->GetSelectedLevel() : -1;
    // Without a valid choice the level already in force is kept. _difficulty must be set before
    // the start, as StartSelectedMission copies it back into the configuration.
    _difficulty = level >= 0 ? level : Glob().config.difficulty;
    Glob().config.difficulty = _difficulty;
    SaveDifficulty();
    (void)StartSelectedMission();
    return;
  }
  case IDDBriefing:
    // Here and in the cases below, a false answer means that the chain of displays has ended. The
    // list is then loaded again, so that new keys show in its icons and locks.
    if (!AfterBriefing(this, exitCode)) Reload();
    return;
  case IDDMission:
    if (!AfterMission(this, exitCode, true)) Reload();
    return;
  case IDDIntro:
    if (!StartMissionAfterIntro(this, exitCode, false, false)) Reload();
    return;
  case IDDOutro:
    if (!AfterOutro(this, exitCode)) Reload();
    return;
  case IDDDebriefing:
    // A restart from the debriefing runs the current mission again directly; any other exit goes
    // on to the outro, or back to the list when there is none to show.
    if (exitCode == MissionExitCode::Restart) RestartMission();
    else if (!ShowMissionOutro(this)) Reload();
    return;
  case IDDDamagedFile:
    if (exitCode == 1) UpdateOverview();
    return;
  default: return;
  }
}
