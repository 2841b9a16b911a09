// The pause menus: the mission's menu with its save, abort and revert
// confirmations, the revert list, the user-save choice, the editor's and
// the cutscene's menus, and the checks whether the mission may be saved.
#include "lib/Ui/pauseMenus.hpp"

#include <algorithm>

#include "El/Common/gameDirs.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Mission/missingAddons.hpp"
#include "lib/Mission/missionTemplate.hpp"
#include "lib/Network/fileTransferMessages.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Ui/cutsceneDisplays.hpp"
#include "lib/Ui/displayMain.hpp"
#include "lib/Ui/gameConfig.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/listBoxContainer.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/Ui/menuHelpers.hpp"
#include "lib/Ui/missionResources.hpp"
#include "lib/Ui/missionSession.hpp"
#include "lib/Ui/displayMPPlayers.hpp"
#include "lib/Ui/staticControls.hpp"
#include "lib/Ui/uiControls.hpp"
#include "lib/Ui/userActions.hpp"
#include "lib/Ui/userProfile.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace {

// The client state of a multiplayer mission that runs.
constexpr int32_t PauseRunningClientState = 10;
// The user slots in the order a new save takes them.
constexpr int PauseUserSlots[] = {1, 3, 4, 5, 6, 7};
// Not among PauseUserSlots, so OnSave never picks it as a free slot.
constexpr int PauseAutosaveSlot = 0;

bool PauseIsMultiplayer() { return GWorld && GWorld->GetMode() == World::GModeNetware; }
bool PauseIsServer() { return NetworkManager::GetInstance().HasServer(); }
bool PauseIsAdmin() { return NetworkManager::GetInstance().IsGameMaster(); }

// Tells the player's own saves from the autosave and the continue save. Only the former count when
// Build decides whether another save is allowed.
bool PauseIsUserSlot(int slot) { return slot != PauseAutosaveSlot && slot != ContinueSaveKind; }

// Null when the control is not a list box of this kind; the displays below test for that before
// they fill or read the list.
CListBoxContainer *PauseList(const ControlsContainer &display, int32_t idc) {
  return dynamic_cast<CListBoxContainer *>(GetListBoxContainer(display.GetCtrl(idc)));
}

Control *PauseControl(const ControlsContainer &display, int32_t idc) {
  return dynamic_cast<Control *>(display.GetCtrl(idc));
}

// A control missing from the resource is passed over, which lets one piece of code serve resources
// with different controls.
void PauseEnable(const ControlsContainer &display, int32_t idc, bool enable) {
  if (Control *control = PauseControl(display, idc)) control->EnableCtrl(enable);
}

void PauseSetText(const ControlsContainer &display, int32_t idc, const RString &text) {
  if (ITextContainer *holder = GetTextContainer(display.GetCtrl(idc))) holder->SetText(text);
}

// The name of the current difficulty as the player is shown it.
RString PauseDifficultyName() {
  const Config &config = Glob().config;
  // The difficulty is an index into diffSettings. One outside the array, or a level without a
  // display name, falls back to the name in diffNames.
  if (config.difficulty >= 0 && config.difficulty < config.diffSettings.Size()) {
    const RString name = config.diffSettings[config.difficulty].GetDisplayName();
    if (!name.IsEmpty()) return LocalizeReference(name.Data());
  }
  return RString(config.diffNames.GetName(config.difficulty).Data());
}

void PauseAskYesNo(Display &display, int32_t idd, const char *textKey, bool markup) {
  AskWithPadButtons(display, idd, textKey, markup, "STR_DISP_XBOX_HINT_YES", "STR_DISP_XBOX_HINT_NO");
}

void PauseAskRestart(Display &display, int32_t idd) {
  AskWithPadButtons(display, idd, "STR_XBOX_QUESTION_RESTART_MISSION", false, "STR_DISP_XBOX_HINT_MISSION_RESTART",
                    "STR_DISP_CANCEL");
}

// The save's row: the format filled with the month, day, year, hour and
// minute of its time; the format as it stands when it asks for anything
// else or the time cannot be read.
RString PauseSaveRowText(const char *formatKey, const FileTimeRef &request) {
  const RString format = LocalizeStringByName(formatKey);
  if (!IsSaveTimeFormat(format.Data()) || !GFileServer) return format;
  const RString text = GFileServer->FormatFileTime(request, format);
  return text.IsEmpty() ? format : text;
}

// The mission's name: the session's when it has one, else the briefing's
// name, else the mission's file name (decoded when the campaign lies in
// the user folder, where names are kept in their file-name form).
RString PauseMissionName() {
  // A session without a header, or with an unnamed one, falls through to the briefing's name.
  if (PauseIsMultiplayer())
    if (const MissionHeader *header = NetworkManager::GetInstance().GetMissionHeader()) {
      const RString name = header->GetName();
      if (!name.IsEmpty()) return name;
    }
  const RString &briefing = GMissionTemplate().intel.briefingName;
  if (!briefing.IsEmpty()) return LocalizeReference(briefing.Data());
  const RString file = Glob().header.mission;
  return IsCampaignInUserDirectory() ? DecodeFileName(file) : file;
}

} // namespace

// ---- helpers shared with the mission end displays ----

void SetControlMarkup(const ControlsContainer &display, int32_t idc, const RString &text) {
  // A structured text control takes the string through its own SetText; other controls get the
  // same string through the general text interface.
  if (auto *structured = dynamic_cast<CStructuredText *>(display.GetCtrl(idc))) {
    structured->SetText(text);
    return;
  }
  PauseSetText(display, idc, text);
}

// The answer does not come back from this call: it arrives in the display's OnChildDestroyed under
// idd, where exit code 1 means yes. A caller must therefore store whatever the answer will need,
// as RevertListClosed does with _saveSlot.
void AskWithPadButtons(Display &display, int32_t idd, const char *textKey, bool markup, const char *yesKey,
                       const char *noKey) {
  MsgBoxButton yes{LocalizeStringByName(yesKey), MsgBoxButton::PadKeyA};
  MsgBoxButton no{LocalizeStringByName(noKey), MsgBoxButton::PadKeyB};
  display.CreateMsgBox(3, LocalizeStringByName(textKey), idd, markup, &yes, &no);
}

// A null request counts as no save. One still under way is waited for, since its answer is not
// final before that; this can block until the file server has finished its pending work.
bool SaveRequestFound(const FileTimeRef &request) {
  if (!request || !GFileServer) return false;
  if (!GFileServer->IsFileTimeDone(request)) GFileServer->WaitForAll();
  return GFileServer->FileTimeExists(request);
}

// ---- the saves and the checks ----

SaveTimeRequests RequestSaveTimes() {
  SaveTimeRequests requests;
  const RString folder = GetSaveDirectory();
  // Without a file server or a save folder the requests stay null, which SaveRequestFound reads as
  // no save in that slot.
  if (!GFileServer || folder.IsEmpty()) return requests;
  // The times are only asked for here, all slots in one go; the waiting is left to
  // SaveRequestFound.
  for (int slot = 0; slot < SaveKindCount; ++slot)
    requests[slot] = GFileServer->RequestFileTime(folder + GetSaveFileName(slot));
  return requests;
}

bool CanSaveGame() {
  if (!GWorld || !GWorld->IsSavingEnabled()) return false;
  const bool multiplayer = PauseIsMultiplayer();
  // In a network game only the machine that runs the server may save.
  if (multiplayer && !PauseIsServer()) return false;
  if (!MissionSession().GetMissionParameters().IsEmpty()) return false;
  if (Glob().header.mission.IsEmpty()) return false;
  // The player's state matters in single player only: with no player object or a destroyed one
  // there is no saving.
  if (!multiplayer) {
    const Object *player = GWorld->GetRealPlayer();
    if (!player || player->IsDestroyed()) return false;
  }
  if (GWorld->_endMission >= 1) return false;
  ParamEntryPtr saving = MissionConfig().FindEntry("saving");
  // Saving is on unless the mission says otherwise: no "saving" entry, or one that is a class or
  // an array, allows it, and only a plain value that reads as false forbids it.
  return !(saving && !saving->IsClass() && !saving->IsArray() && !saving->GetBool());
}

// When this holds, the single-player abort leaves with 104 without asking; otherwise OnAbort puts
// a question first.
bool CanSaveGameOutsideCampaign() {
  if (!CanSaveGame()) return false;
  return IsCampaign() || !CampaignConfig().FindEntry("Campaign");
}

namespace {

// The slots whose save exists, the oldest save first (equal times by slot,
// saves whose time cannot be read last).
AutoArray<int> SaveSlotsOldestFirst(const SaveTimeRequests &saves) {
  AutoArray<RString> paths;
  AutoArray<int> slots;
  const RString folder = GetSaveDirectory();
  for (int slot = 0; slot < SaveKindCount; ++slot) {
    // A path is added for each slot, with or without a save, because the sort below uses slot
    // numbers as indexes into paths. Skipping the empty slots would shift the later ones.
    paths.Add(saves[slot] ? saves[slot]->GetFileName() : folder + GetSaveFileName(slot));
    if (SaveRequestFound(saves[slot])) slots.Add(slot);
  }
  // Slot numbers are sorted, not paths. With saves in 0, 1 and 3, where 3 is the oldest and 0 the
  // newest, slots goes from {0, 1, 3} to {3, 1, 0}.
  std::sort(slots.Data(), slots.Data() + slots.Size(),
            [&paths](int a, int b) { return CompareFilesByTime(a, b, paths) < 0; });
  return slots;
}

// The value of the list's selected row; -1 without a list or a selection.
int32_t PauseSelectedValue(const ControlsContainer &display, int32_t idc) {
  const CListBoxContainer *list = PauseList(display, idc);
  if (!list || list->GetCurSel() < 0 || list->GetCurSel() >= list->GetSize()) return -1;
  return list->GetValue(list->GetCurSel());
}

} // namespace

// ---- the shared pause menu ----

PauseMenuDisplay::PauseMenuDisplay() { ++GOpenInteractiveDisplays; }

// Balances the constructor's increment, so the count holds exactly the pause menus that exist,
// however each of them ends.
PauseMenuDisplay::~PauseMenuDisplay() { --GOpenInteractiveDisplays; }

// The menus call this after LoadDisplayResource, so that settings from the resource cannot switch
// the two flags on again.
void PauseMenuDisplay::StopWorldBehind() {
  SetEnableSimulation(false);
  SetEnableDisplay(false);
}

// A negative exit code means the display is still open. The first code wins; a second button or a
// late answer cannot replace it.
void PauseMenuDisplay::ExitOnce(int32_t code) {
  if (GetExitCode() < 0) Exit(code);
}

// True means the button is dealt with, not that a child was opened: when the storage check fails,
// 107 still answers true, so the caller does not take it for an exit code.
bool PauseMenuDisplay::OpenSharedChild(int32_t idc) {
  if (idc == 101) {
    SetChild(CreateOptionsChild(false));
    return true;
  }
  if (idc == 107) {
    if (CheckStorageSpace(this, RString(), 5, false)) SetChild(CreateProfileEditor(false));
    return true;
  }
  return false;
}

void PauseMenuDisplay::OnChildDestroyed(int32_t idd, int32_t exitCode) {
  // The profile is applied whatever code the editor closed with, and before the base class handles
  // the closing.
  if (idd == ProfileEditorIDD) ApplyUserProfile();
  Display::OnChildDestroyed(idd, exitCode);
}

DisplayEditorInterrupt::DisplayEditorInterrupt(const char *resource) {
  LoadDisplayResource(resource);
  StopWorldBehind();
}

void DisplayEditorInterrupt::OnButtonClicked(int32_t idc) {
  // A button that opens no shared child closes the menu with its own id as the exit code, which is
  // how the choice reaches the opener.
  if (!OpenSharedChild(idc)) ExitOnce(idc);
}

DisplayCutsceneInterrupt::DisplayCutsceneInterrupt() {
  LoadDisplayResource(Resource);
  // Set after the load, so that the class's own id replaces one the resource may bring.
  // DisplayInterrupt::OnChildDestroyed recognises its two list displays by ids set this way.
  SetIDD(IDD);
  StopWorldBehind();
}

void DisplayCutsceneInterrupt::OnButtonClicked(int32_t idc) {
  if (!OpenSharedChild(idc)) ExitOnce(idc);
}

DisplaySelectUserSave::DisplaySelectUserSave(const SaveTimeRequests &saves) {
  SetEnableSimulation(false);
  SetEnableFlag3(false);
  LoadDisplayResource(Resource);
  SetIDD(IDD);
  CListBoxContainer *list = PauseList(*this, ListIDC);
  if (!list) return;
  const AutoArray<int> slots = SaveSlotsOldestFirst(saves);
  // After sorting, the row number says nothing about the slot, so the slot is kept as the row's
  // value and read back by GetSelectedSlot.
  for (int slot : slots)
    list->SetValue(list->AddString(PauseSaveRowText("STR_DISP_INT_LOAD_FORMAT", saves[slot])), slot);
  // Row 0 is the oldest save, so the save offered first for overwriting is the oldest one.
  list->SetCurSel(0, false);
}

void DisplaySelectUserSave::OnLBDblClick(int32_t idc, int32_t) {
  // A double click on a row acts as OK, which closes with code 1.
  if (idc == ListIDC) OnButtonClicked(1);
}

int32_t DisplaySelectUserSave::GetSelectedSlot() const { return PauseSelectedValue(*this, ListIDC); }

// ---- the revert list ----

DisplayInterruptRevert::DisplayInterruptRevert(const SaveTimeRequests &saves) {
  LoadDisplayResource(Resource);
  SetIDD(IDD);
  StopWorldBehind();
  CListBoxContainer *list = PauseList(*this, ListIDC);
  if (!list) return;
  const AutoArray<int> slots = SaveSlotsOldestFirst(saves);
  // Walked backwards to put the newest save on top: the order {3, 1, 0} gives rows for slots 0, 1
  // and 3, followed by the restart row.
  for (int i = slots.Size() - 1; i >= 0; --i) {
    const int slot = slots[i];
    const char *format = slot == PauseAutosaveSlot ? "STR_DISP_INT_RETRY_FORMAT" : "STR_DISP_INT_LOAD_FORMAT";
    const int row = list->AddString(PauseSaveRowText(format, saves[slot]));
    list->SetValue(row, slot);
  }
  const int restart = list->AddString(FormatLocalizedWithText("STR_DISP_INT_RESTART_FORMAT", PauseDifficultyName()));
  // Slots start at 0, so -1 is free to mark the restart row. With no saves at all it is the only
  // row and becomes the selected one.
  list->SetValue(restart, -1);
  list->SetCurSel(0, false);
}

int32_t DisplayInterruptRevert::GetSelectedSave() const { return PauseSelectedValue(*this, ListIDC); }

void DisplayInterruptRevert::OnButtonClicked(int32_t idc) {
  if (idc != 1) {
    Display::OnButtonClicked(idc);
    return;
  }
  const CListBoxContainer *list = PauseList(*this, ListIDC);
  // Tested here rather than through GetSelectedSave, whose -1 for no selection would be taken as
  // the restart row below and start the restart question.
  if (!list || list->GetCurSel() < 0 || list->GetCurSel() >= list->GetSize()) return;
  const int32_t slot = list->GetValue(list->GetCurSel());
  // The row becomes an exit code for RevertListClosed: -1 gives 117 (restart), slot 0 gives 105
  // (autosave) and another slot, such as 3, gives 102 (load that save).
  ExitOnce(slot < 0 ? 117 : slot == PauseAutosaveSlot ? 105 : 102);
}

void DisplayInterruptRevert::OnLBDblClick(int32_t idc, int32_t index) {
  if (idc == ListIDC) OnButtonClicked(1);
}

// ---- the mission's pause menu ----

DisplayInterrupt::DisplayInterrupt(const SaveTimeRequests &saves) { Build(&saves); }

DisplayInterrupt::DisplayInterrupt() { Build(nullptr); }

// With null saves, the save and revert controls keep the state and text of the resource, and
// _saves stays empty.
void DisplayInterrupt::Build(const SaveTimeRequests *saves) {
  const bool multiplayer = PauseIsMultiplayer();
  // The multiplayer layout is used only where the configuration has it; otherwise a network game
  // gets the single-player one.
  const char *resource =
      multiplayer && Pars().FindEntry("RscDisplayMPInterrupt") ? "RscDisplayMPInterrupt" : "RscDisplayInterrupt";
  LoadDisplayResource(resource);
  StopWorldBehind();
  if (multiplayer) {
    const MissionHeader *header = NetworkManager::GetInstance().GetMissionHeader();
    PauseSetText(*this, 111, header ? header->GetName() : RString());
  }
  NetworkManager &network = NetworkManager::GetInstance();
  if (!network.IsOnline()) {
    PauseEnable(*this, 108, false);
    PauseEnable(*this, 110, false);
  }
  if (GetCtrl(104) && CanSaveGameOutsideCampaign())
    SetControlMarkup(*this, 104, LocalizeStringByName("STR_SAVE_AND_ABORT"));
  if (saves) {
    bool userSave = false;
    for (int slot = 0; slot < SaveKindCount; ++slot) {
      if (!SaveRequestFound((*saves)[slot])) continue;
      // Only saves that were found are copied, so a non-null entry of _saves stands for an
      // existing save. HasAnySave relies on this.
      _saves[slot] = (*saves)[slot];
      userSave |= PauseIsUserSlot(slot);
    }
    const bool unlimited = Glob().config.IsEnabled(DTUnlimitedSaves);
    // Without unlimited saves one user save is the limit: an autosave alone leaves the button on,
    // while a save in slot 1 turns it off.
    PauseEnable(*this, 103, CanSaveGame() && (!userSave || unlimited));
    const bool revertable = userSave || HasSave(PauseAutosaveSlot);
    SetControlMarkup(*this, 119, LocalizeStringByName(revertable ? "STR_DISP_REVERT" : "STR_SINGLE_RESTART"));
  }
  PauseSetText(*this, 110, LocalizeStringByName(network.IsOnline() ? "STR_DISP_XBOX_MP_INTERRUPT_ONLINE"
                                                                   : "STR_DISP_XBOX_MP_INTERRUPT_OFFLINE"));
  PauseSetText(*this, 120, PauseMissionName());
  PauseSetText(*this, 121, PauseDifficultyName());
}

// Controls are created while Build loads the resource. Build runs in this class's own constructor
// body, so this override is already in force; a load from a base constructor would not reach it.
Control *DisplayInterrupt::OnCreateCtrl(int32_t type, int32_t idc, const ParamEntry &cls) {
  Control *control = Display::OnCreateCtrl(type, idc, cls);
  if (idc == 106) {
    if (ITextContainer *text = GetTextContainer(control))
      text->SetText(LocalizeStringByName(PauseIsMultiplayer() ? "STR_DISP_INT_TITLE_MP" : "STR_DISP_INT_TITLE"));
  } else if (idc == 108) {
    _missionText = GetStructuredTextControl(control);
  } else if (idc == 112) {
    _extraText = GetStructuredTextControl(control);
  }
  return control;
}

void DisplayInterrupt::OnSimulate(EntityAI *vehicle) {
  // A network mission that leaves the running state takes the menu with it, as if Cancel (2) had
  // been chosen.
  if (PauseIsMultiplayer() && NetworkManager::GetInstance().GetClientState() != PauseRunningClientState) {
    ExitOnce(2);
    return;
  }
  // The press that opened the menu must not also work inside it, so keys and the base simulation
  // are held back until the pause action is released. The call that sees the release still returns
  // early; normal work begins with the next one.
  if (_waitKeyRelease) {
    if (!GInput().IsActionHeld(UAIngamePause)) _waitKeyRelease = false;
    return;
  }
  Display::OnSimulate(vehicle);
}

bool DisplayInterrupt::OnKeyDown(int32_t key) { return !_waitKeyRelease && Display::OnKeyDown(key); }

bool DisplayInterrupt::OnKeyUp(int32_t key) { return !_waitKeyRelease && Display::OnKeyUp(key); }

bool DisplayInterrupt::HasAnySave() const {
  return std::any_of(_saves.begin(), _saves.end(), [](const FileTimeRef &save) { return save.NotNull(); });
}

bool DisplayInterrupt::MayRevert() const { return !PauseIsMultiplayer() || PauseIsServer() || PauseIsAdmin(); }

void DisplayInterrupt::OnSave() {
  // The first free slot is taken without a question: with 1 and 3 in use the save goes to 4. Exit
  // code 103 carries no slot, so _saveSlot is set before it. Only when all the slots of the list
  // are used must the player pick one to overwrite.
  for (int slot : PauseUserSlots)
    if (!HasSave(slot)) {
      _saveSlot = slot;
      ExitOnce(103);
      return;
    }
  SetChild(new DisplaySelectUserSave(_saves));
}

void DisplayInterrupt::OnAbort() {
  // Leaving a network game is confirmed in both roles; only the wording differs between server and
  // client.
  if (PauseIsMultiplayer()) {
    const char *question = PauseIsServer() ? "STR_MSG_CONFIRM_RETURN_LOBBY" : "STR_MSG_CONFIRM_RETURN_LOBBY_CLIENT";
    PauseAskYesNo(*this, AbortIDD, question, false);
  } else if (CanSaveGameOutsideCampaign()) {
    ExitOnce(104);
  } else {
    PauseAskYesNo(*this, AbortIDD, "STR_XBOX_QUESTION_ABORT_MISSION", true);
  }
}

void DisplayInterrupt::OnRevert() {
  // A client that is neither server nor admin gets no reaction, since a revert would affect the
  // whole session.
  if (!MayRevert()) return;
  if (!HasAnySave()) PauseAskRestart(*this, RestartIDD);
  else SetChild(new DisplayInterruptRevert(_saves));
}

void DisplayInterrupt::OnButtonClicked(int32_t idc) {
  switch (idc) {
  case 101:
  case 107:
    (void)OpenSharedChild(idc);
    break;
  case 103:
    OnSave();
    break;
  case 104:
    OnAbort();
    break;
  // Swallowed on purpose: through the default branch, a click on one of these would close the menu
  // with its id.
  case 108:
  case 110:
    break;
  case 109:
    SetChild(new DisplayMPPlayers());
    break;
  case 119:
    OnRevert();
    break;
  default:
    ExitOnce(idc);
    break;
  }
}

// Turns the choice made in the revert list into a question. Nothing is loaded or restarted here;
// the answer comes to OnChildDestroyed under LoadIDD, RevertIDD or RestartIDD.
void DisplayInterrupt::RevertListClosed(int32_t exitCode, int32_t slot) {
  const bool multiplayer = PauseIsMultiplayer();
  if (exitCode == 102) {
    // The restart row (-1) or no selection has no save to load.
    if (slot < 0) return;
    // Stored before asking, because the list and its selection are gone by the time the answer
    // arrives.
    _saveSlot = slot;
    PauseAskYesNo(*this, LoadIDD, "STR_XBOX_QUESTION_LOAD", true);
  } else if (exitCode == 105) {
    // In multiplayer the autosave row is put as a restart question without looking for the save.
    // In single player the question depends on whether slot 0 still holds one.
    if (multiplayer) {
      if (PauseIsServer() || PauseIsAdmin()) PauseAskRestart(*this, RevertIDD);
    } else if (HasSave(PauseAutosaveSlot)) {
      PauseAskYesNo(*this, RevertIDD, "STR_XBOX_QUESTION_LOAD", true);
    } else {
      PauseAskRestart(*this, RevertIDD);
    }
  } else if (exitCode == 117) {
    if (MayRevert()) PauseAskRestart(*this, RestartIDD);
  }
}

void DisplayInterrupt::OnChildDestroyed(int32_t idd, int32_t exitCode) {
  // The reference is taken before the base class handles the closing, which may let go of the
  // child. It keeps the list alive so that its selection can still be read below.
  Ref<Display> child(dynamic_cast<Display *>(GetChild()));
  PauseMenuDisplay::OnChildDestroyed(idd, exitCode);
  switch (idd) {
  case DisplayInterruptRevert::IDD: {
    const auto *revert = dynamic_cast<const DisplayInterruptRevert *>(child.GetRef());
    RevertListClosed(exitCode, revert ? revert->GetSelectedSave() : -1);
    break;
  }
  case DisplaySelectUserSave::IDD:
    // Leaving the choice with anything but OK changes nothing, and the pause menu stays open.
    if (exitCode != 1) break;
    if (const auto *select = dynamic_cast<const DisplaySelectUserSave *>(child.GetRef()))
      _saveSlot = select->GetSelectedSlot();
    // -1 means that no row was selected; then there is nothing to overwrite and no question.
    if (_saveSlot != -1) PauseAskYesNo(*this, SaveIDD, "STR_XBOX_QUESTION_SAVE_MISSION", false);
    break;
  // From here on the closed children are the yes/no boxes. Only code 1 ends the menu, with the
  // code of the confirmed action; another answer returns the player to it.
  case AbortIDD:
    if (exitCode == 1) ExitOnce(104);
    break;
  case RestartIDD:
    if (exitCode == 1) ExitOnce(117);
    break;
  case SaveIDD:
    if (exitCode == 1) ExitOnce(103);
    break;
  case LoadIDD:
    if (exitCode == 1) ExitOnce(102);
    break;
  case RevertIDD:
    // The same 105 follows both questions asked under RevertIDD, loading the autosave and
    // restarting when there is none.
    if (exitCode == 1) ExitOnce(105);
    break;
  default:
    break;
  }
}
