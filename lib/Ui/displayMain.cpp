// The main menu: construction, its two texts, the first draw, the requests
// of scripts, its buttons and what follows each closed child.
#include "lib/Ui/displayMain.hpp"

#include <cstdio>
#include <string>
#include <vector>

#include "El/Common/gameDirs.hpp"
#include "El/Evaluator/gameState.hpp"
#include "El/FileServer/fileServer.hpp"
#include "El/QStream/fileFunctions.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/clocks.hpp"
#include "Es/Platform/errors.hpp"
#include "Es/Platform/files.hpp"
#include "Es/Platform/paths.hpp"
#include "Es/Platform/process.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/AI/aiStats.hpp"
#include "lib/Mission/missionTemplate.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/campaignFlow.hpp"
#include "lib/Ui/chat.hpp"
#include "lib/Ui/customMissions.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/Ui/keyConfig.hpp"
#include "lib/Ui/listBoxContainer.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/Ui/missionResources.hpp"
#include "lib/Ui/missionSession.hpp"
#include "lib/Ui/missionStart.hpp"
#include "lib/Ui/optionsGame.hpp"
#include "lib/Ui/optionsDisplays.hpp"
#include "lib/Ui/optionsMenus.hpp"
#include "lib/Ui/profileEditor.hpp"
#include "lib/Ui/savedGames.hpp"
#include "lib/Ui/sessionBrowser.hpp"
#include "lib/Ui/sliders.hpp"
#include "lib/Ui/sessionDisplays.hpp"
#include "lib/Ui/singleMission.hpp"
#include "lib/Ui/uiControls.hpp"
#include "lib/Ui/userProfile.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Scene/scene.hpp"
#include "lib/World/progress.hpp"
#include "lib/World/world.hpp"

namespace {

// Set when the main display closes with exit code 106; IsAppQuitRequested hands it to the rest of
// the program.
bool MainMenuQuitRequested = false;
// Whether a main menu was drawn since the program started.
bool MainMenuStartupDone = false;

// The localized format with the one text in it; a format that does not
// take exactly one text is shown as it is.
RString MainMenuFormatText(const char *key, const RString &value) {
  const RString format = LocalizeStringByName(key);
  const char *text = format.Data() ? format.Data() : "";
  char letters[2];
  // The format comes from the string table, so its conversions are checked before use: a number
  // conversion or a second text would make the formatting read an argument that is not passed.
  if (FormatConversions(text, letters, 2) != 1 || letters[0] != 's') return format;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
  return FormatString(text, value.Data() ? value.Data() : "");
#pragma GCC diagnostic pop
}

void MainMenuSetText(const ControlsContainer &display, int32_t idc, const RString &text) {
  if (ITextContainer *holder = GetTextContainer(display.GetCtrl(idc))) holder->SetText(text);
}

// An idc missing from the resource, or a control not derived from Control, fails the cast and is
// left alone, so callers need no check of their own.
void MainMenuEnable(const ControlsContainer &display, int32_t idc, bool enable) {
  if (auto *control = dynamic_cast<Control *>(display.GetCtrl(idc))) control->EnableCtrl(enable);
}

void MainMenuShow(const ControlsContainer &display, int32_t idc, bool show) {
  if (auto *control = dynamic_cast<Control *>(display.GetCtrl(idc))) control->ShowCtrl(show);
}

CListBoxContainer *MainMenuList(const ControlsContainer &display, int32_t idc) {
  return dynamic_cast<CListBoxContainer *>(GetListBoxContainer(display.GetCtrl(idc)));
}

// The text of the list's selected row; empty without a selection.
RString MainMenuSelectedText(const ControlsContainer &display, int32_t idc) {
  const CListBoxContainer *list = MainMenuList(display, idc);
  // A missing list counts as no selection, so callers test only for an empty text.
  if (!list || list->GetCurSel() < 0) return RString();
  return list->GetText(list->GetCurSel());
}

// The program file's date, month/day/year, from its last write in local
// time, through the fields of a packed date (day bits 0-4, month 5-8,
// year since 1980 9-15).
RString ProgramFileDate() {
  const std::string program = Platform::ModulePath();
  Platform::FileInfo info;
  Platform::CalendarTime local{};
  // Years before 1980 cannot be packed, so they give an empty text, as does a file whose data
  // cannot be read.
  if (program.empty() || !Platform::GetFileInfo(program, info) ||
      !Platform::FileTimeToLocalCalendar(info.times.lastWrite, local) || local.year < 1980)
    return RString("");
  // 15 March 2006 packs to 26 << 9 | 3 << 5 | 15 = 13423, and unpacks to month 3, day 15 and 26 +
  // 1980, shown as "3/15/2006". The seven year bits reach 2107.
  const auto packed = static_cast<uint16_t>(((local.year - 1980) << 9) | (local.month << 5) | local.day);
  char text[32];
  std::snprintf(text, sizeof text, "%d/%d/%d", (packed >> 5) & 0xF, packed & 0x1F, (packed >> 9) + 1980);
  return RString(text);
}

bool IsMainMenuSessionEnd(int32_t idd) {
  for (int32_t end : MainMenuSessionEndIdds)
    if (end == idd) return true;
  return false;
}

// Plays the cutscene of the session's current world behind the menu, once a session or a mission
// has closed and no other follows.
void MainMenuBackground() { PlayWorldCutscene(MissionSession().GetWorldName()); }

// The identity globals from the profile's "Identity", each only where the
// entry is there.
void ReadIdentityEntries(const ParamFile &profile) {
  ParamEntryPtr identity = profile.FindEntry("Identity");
  if (!identity || !identity->IsClass()) return;
  if (ParamEntryPtr face = identity->FindEntry("face")) GIdentityFace = face->GetValue();
  if (ParamEntryPtr glasses = identity->FindEntry("glasses")) GIdentityGlasses = glasses->GetValue();
  if (ParamEntryPtr speaker = identity->FindEntry("speaker")) GIdentitySpeaker = speaker->GetValue();
  if (ParamEntryPtr pitch = identity->FindEntry("pitch")) GIdentityPitch = pitch->GetFloat();
}

// The engine's and the scene's current settings into the profile.
void WriteCurrentSettings(ParamFile &profile) {
  // Each part is written only when it exists; a null GScene, or one that is not a Scene, fails the
  // cast and is skipped.
  if (GEngine) GEngine->SaveConfig(profile);
  if (auto *scene = dynamic_cast<Scene *>(GScene)) scene->SaveSettings(profile);
}

// The current name and the one in the registry are changed together, so the stored name follows
// every switch of user made here.
void MainMenuTakePlayer(const RString &name) {
  SetPlayerName(name);
  SavePlayerNameToRegistry();
}

} // namespace

// The settings are created on the first call and handed out by reference, so a change made through
// one call is seen by all later ones.
MainMenuBuild &GMainMenuBuild() {
  static MainMenuBuild build;
  return build;
}

// Lets the next OnDraw run its startup part once more.
void ResetMainMenuStartup() { MainMenuStartupDone = false; }

bool IsAppQuitRequested() { return MainMenuQuitRequested; }
void SetAppQuitRequested(bool requested) { MainMenuQuitRequested = requested; }

MenuChildDisplay::MenuChildDisplay(const char *resource, bool flag) : _resource(resource), _flag(flag) {
  LoadDisplayResource(resource);
}

Display *CreateOptionsHub(bool flag) { return new DisplayOptions(nullptr, flag, flag); }

// The main menu opens the editor with true (outside a mission), the pause
// menus with false (in game).
Display *CreateProfileEditor(bool flag) { return new DisplayEditProfile(nullptr, GPlayerName, !flag); }

// The alternate menus go straight to the profile editor, while the others open the options hub,
// with the same flag passed on.
Display *CreateOptionsChild(bool flag) {
  return GMainMenuBuild().useAlternateMenus ? CreateProfileEditor(flag) : CreateOptionsHub(flag);
}

// ---- construction ----

DisplayMain::DisplayMain() : _version(Version) {
  // _version is already filled by the initializer list. It has to be, because OnCreateCtrl writes
  // it into control 118 while the resource below is being loaded.
  LogReportLine("Exe version: %s", _version.Data());
  LoadDisplayResource("RscDisplayMain");
  for (int32_t idc : {114, 101, 120, 105, 115}) MainMenuEnable(*this, idc, false);
  MainMenuShow(*this, 137, false);
  MainMenuShow(*this, 104, false);
  MainMenuEnable(*this, 117, false);
  if (GetCtrl(105)) FocusCtrl(105);
  SetEnableSimulation(true);
  SetEnableDisplay(true);
  // An empty name means that no user has been chosen, so there is no profile to apply and control
  // 122 gets the plain settings text instead of the one with the name. The controls exist by now.
  if (!GPlayerName.IsEmpty()) ApplyUserProfile();
  MainMenuSetText(*this, 122,
                  GPlayerName.IsEmpty() ? LocalizeStringByName("STR_DISP_MAIN_XBOX_SETTINGS")
                                        : MainMenuFormatText("STR_SETTINGS_FORMAT", GPlayerName));
}

Control *DisplayMain::OnCreateCtrl(int32_t type, int32_t idc, const ParamEntry &cls) {
  // The base creates the control first; the text set afterwards replaces what the resource gave
  // it.
  Control *control = Display::OnCreateCtrl(type, idc, cls);
  if (idc == 112) {
    if (ITextContainer *text = GetTextContainer(control)) text->SetText(ProgramFileDate());
  } else if (idc == 118) {
    if (ITextContainer *text = GetTextContainer(control)) text->SetText(MainMenuFormatText("STR_VERSION_INFO", _version));
  }
  return control;
}

// ---- drawing and the frame ----

void DisplayMain::OnDraw(EntityAI *vehicle, float alpha) {
  // Written at every draw, so a change of GPlayerName shows without the menu being built again.
  MainMenuSetText(*this, 109, MainMenuFormatText("STR_MAIN_PLAYER", GPlayerName));
  Display::OnDraw(vehicle, alpha);
  _drawn = true;
  // The flag belongs to the program and not to this object, so a main menu created later skips the
  // rest unless ResetMainMenuStartup was called.
  if (MainMenuStartupDone) return;
  MainMenuStartupDone = true;
  LogReportLine("**** init done %d ms (%d ms waiting for i/o)", GetAppTimeMs(), GetIoWaitTime());
  if (GFileServer) {
    // The first drawn menu marks the end of startup, so both file server records are closed here,
    // after the menu's own first draw.
    GFileServer->EndStartupAccessRecord();
    GFileServer->EndStartupPreloadRecord();
  }
}

void DisplayMain::OnSimulate(EntityAI *vehicle) {
  // A mission request goes before a scripted one; when both are waiting, the scripted one stays
  // stored for a later step.
  if (!_play.mission.IsEmpty()) {
    const PlayRequest play = _play;
    // The request is copied and cleared before the start; left in place, it would start the
    // mission again at the next step.
    _play = PlayRequest();
    StartRequestedMission(this, play.campaign, play.mission, play.skipBriefing);
    return;
  }
  // Code without data or with a nil value means that nothing was requested.
  if (_scripted.code.GetData() && !_scripted.code.IsNil()) {
    const ScriptedRequest scripted = _scripted;
    _scripted = ScriptedRequest();
    StartScriptedMission(scripted.world, scripted.code, scripted.config);
    return;
  }
  Display::OnSimulate(vehicle);
}

void DisplayMain::OnRootClosed(int32_t exitCode) { DestroyWorldOptionsUI(exitCode); }

void DestroyWorldOptionsUI(int32_t exitCode) {
  // 106 is the code with which buttons 106 and 136 close the menu; any other code takes the
  // display down without asking the program to quit.
  if (exitCode == 106) SetAppQuitRequested(true);
  if (GWorld) GWorld->DestroyMainDisplay(exitCode);
}

// ---- requests ----

void DisplayMain::SetPlayMissionRequest(const RString &campaign, const RString &mission, bool skipBriefing) {
  // Only stored here; OnSimulate starts it at a later step. A second request before then replaces
  // the first, and an empty mission name amounts to no request.
  _play.campaign = campaign;
  _play.mission = mission;
  _play.skipBriefing = skipBriefing;
}

// Kept like a mission request until OnSimulate takes it up, so the script that asks is not running
// inside the mission start.
void DisplayMain::SetScriptedMissionRequest(const RString &world, const GameValue &code, const ParamEntryPtr &config) {
  _scripted.world = world;
  _scripted.code = code;
  _scripted.config = config;
}

DisplayMain *MainMenuForRequests() {
  if (!GWorld || GPlayerName.IsEmpty()) return nullptr;
  auto *menu = dynamic_cast<DisplayMain *>(GWorld->_mainDisplay.GetRef());
  // A request is taken only while the main menu itself is in front; with a child open the answer
  // is null and the callers drop the request without a message.
  if (!menu || menu->GetChild()) return nullptr;
  return menu;
}

void RequestPlayMission(const RString &campaign, const RString &mission, bool skipBriefing) {
  if (DisplayMain *menu = MainMenuForRequests()) menu->SetPlayMissionRequest(campaign, mission, skipBriefing);
}

void RequestScriptedMission(const RString &world, const GameValue &code, const ParamEntryPtr &config) {
  if (DisplayMain *menu = MainMenuForRequests()) menu->SetScriptedMissionRequest(world, code, config);
}

// ---- the scripted mission ----

void RunScriptedMissionStart(const GameValue &code, int mode, GameDataNamespace *ns) {
  if (!GWorld) return;
  // The world comes from the session, so SetMission has to have run before this function.
  const RString world = MissionSession().GetWorldName();
  Progress progress(nullptr, false);
  // The reference keeps the loading display alive until the function returns, across the landscape
  // switch and the mission code.
  Ref<ProgressDisplay> screen = GWorld->CreateLoadingDisplay(&progress, world, GMissionTemplate(), mode);
  (void)DeleteSaveGames();
  (void)DeleteWeaponPoolFile();
  // The world, its mode and the cleared state below must be in place before the mission code runs,
  // because what the code sets up would otherwise be wiped by these resets.
  GWorld->SwitchLandscape(world);
  GWorld->SetMode(mode);
  GWorld->_endMission = 0;
  GWorld->_enableRadio = true;
  GWorld->_enableSentences = true;
  GWorld->SetViewDistance(mode);
  if (AbstractUI *ui = GWorld->GetInGameUI()) ui->Reset();
  GWorld->DestroyUserDialog();
  GWorld->EnableSaving(true, false);
  GStats._campaign.Clear();
  GStats.ClearMultiplayer();
  ResetGlobalAIState();
  NetworkManager::GetInstance().ClearPendingMissionData();
  GameState &state = GlobalGameState();
  GameVarSpace variables;
  // The context points at the local variables object, so EndContext has to be reached before that
  // object goes out of scope; a return added in between would leave the context open.
  state.BeginContext(&variables);
  // Compiled code is evaluated from its instructions directly; any other value is taken as text
  // and executed as a script in the same namespace.
  if (code.GetType() == GameCode) {
    const auto *compiled = static_cast<const GameDataCode *>(code.GetData());
    state.EvaluateCompiled(compiled->GetCode().Data(), compiled->_value._instructions, nullptr, ns, "");
  } else {
    const RString text = code.GetString();
    state.Execute(text.Data() ? text.Data() : "", nullptr, ns);
  }
  state.EndContext();
  progress.Finish();
}

void DisplayMain::StartScriptedMission(const RString &world, const GameValue &code, const ParamEntryPtr &config) {
  // An empty world name falls back to the session's world, read before the resets and SetMission
  // change the session.
  const RString worldName = world.IsEmpty() ? MissionSession().GetWorldName() : world;
  ResetMissionInterface();
  CurrentCampaignProgress() = CampaignProgress();
  SetCampaign(true, RString(), true);
  // Has to come before RunScriptedMissionStart, which asks the session for the world name set
  // here.
  SetMission(worldName, RString(), GetMissionsSubdirectory(), RString(), RString(), false);
  if (config && config->IsClass())
    if (const ParamClass *cls = config->GetClassInterface()) (void)MissionConfig().Update(*cls);
  RunScriptedMissionStart(code);
  // The mission display opens only after the mission code has run to its end.
  SetChild(new DisplayMission(true, true));
}

// ---- buttons ----

void DisplayMain::OnButtonClicked(int32_t idc) {
  const MainMenuBuild &build = GMainMenuBuild();
  switch (idc) {
  case 102:
    SetChild(CreateOptionsChild(true));
    break;
  case 104:
    SetChild(new DisplayCustomArcade());
    break;
  case 105:
    // Tested before the alternate menus, so the notice wins when both apply.
    if (build.distributionId == 1459 && build.onlineNoticeEnabled) {
      SetChild(new MenuChildDisplay("RscDisplayESRBOnline", false));
    } else if (build.useAlternateMenus) {
      (void)NetworkManager::GetInstance().Init(RString(), 0, false);
      SetChild(new DisplayMultiplayerType());
    } else {
      SetChild(new DisplayMultiplayer(this));
    }
    break;
  case 106:
  case 136:
    // A negative exit code means that the menu is not closing yet; further clicks leave a code
    // already set untouched.
    if (GetExitCode() < 0) Exit(106);
    break;
  case 107:
    SetChild(new DisplayCredits());
    break;
  case 109: {
    // The current user's settings are saved before the login display can switch to another user.
    // Reading the profile first keeps the entries that WriteCurrentSettings does not touch.
    ParamFile profile;
    (void)ParseUserParams(profile);
    WriteCurrentSettings(profile);
    (void)profile.SaveToOwnName();
    SetChild(new DisplayLogin());
    break;
  }
  case 117:
    SetChild(CreateDisplaySingleMission(this));
    break;
  case 138:
    SetChild(new DisplaySingleplayer(this));
    break;
  case 301:
    SetChild(CreateDisplayOptionsVideo(this, true));
    break;
  case 302:
    SetChild(CreateDisplayOptionsAudio(this, true));
    break;
  case 303:
    SetChild(new DisplayConfigure(this, true));
    break;
  case 307:
    SetChild(new DisplayGameOptions(this, true));
    break;
  default:
    break;
  }
}

// ---- closed children ----

void DisplayMain::LoginClosed(Display *child, int32_t exitCode) {
  // Cancel changes nothing while the current player is still in the list. If he is gone from it,
  // the menu cannot go on with his name, so the cancel is turned into code 1 and the selected row
  // becomes the player.
  if (exitCode == 2) {
    const CListBoxContainer *list = MainMenuList(*child, 101);
    for (int i = 0; list && i < list->GetSize(); ++i)
      if (list->GetText(i) == GPlayerName) {
        Display::OnChildDestroyed(DisplayLogin::IDD, exitCode);
        return;
      }
    exitCode = 1;
  }
  if (exitCode == 1) {
    // The new name has to be set before ParseUserParams, which reads the profile of the current
    // user.
    MainMenuTakePlayer(MainMenuSelectedText(*child, 101));
    Display::OnChildDestroyed(DisplayLogin::IDD, exitCode);
    ParamFile profile;
    if (ParseUserParams(profile)) ReadIdentityEntries(profile);
    ApplyUserProfile();
  } else if (exitCode == 102 || exitCode == 104) {
    const RString selected = MainMenuSelectedText(*child, 101);
    // Without a selected row the current player is kept and his name goes to the new-user display.
    if (!selected.IsEmpty()) MainMenuTakePlayer(selected);
    Display::OnChildDestroyed(DisplayLogin::IDD, exitCode);
    // Opened only after the base has dealt with the closed login display, so that the new child
    // does not meet the old one.
    SetChild(new DisplayNewUser(GPlayerName, exitCode == 104));
  } else {
    Display::OnChildDestroyed(DisplayLogin::IDD, exitCode);
  }
}

void DisplayMain::OnChildDestroyed(int32_t idd, int32_t exitCode) {
  // The reference keeps the closing child alive past the base handling, so that LoginClosed and
  // CommitNewUser can still read its controls.
  Ref<Display> child(dynamic_cast<Display *>(GetChild()));
  if (IsMainMenuSessionEnd(idd)) {
    // The end of a session shuts down the network and empties the chat before the base handling,
    // then brings back the background; the mission chain below is not asked.
    NetworkManager::GetInstance().Done();
    GChatList().Clear();
    SubtitlesOption = true;
    Display::OnChildDestroyed(idd, exitCode);
    MainMenuBackground();
    return;
  }
  if (idd == DisplayLogin::IDD && child) return LoginClosed(child, exitCode);
  // Only a confirmed new-user display is committed; any other exit code takes the general way
  // below.
  if (idd == DisplayNewUser::IDD && exitCode == 1 && child) {
    CommitNewUser(child);
    return;
  }
  Display::OnChildDestroyed(idd, exitCode);
  // When the mission chain has dealt with the closed child, the cases below must not open a second
  // display on top.
  if (ContinueMissionChain(this, idd, exitCode)) return;
  switch (idd) {
  case 33:
    (void)AfterCampaignIntro(this, exitCode);
    break;
  case 62:
    // Exit code 4 goes back to the menu without trying the campaign. For other codes
    // ContinueCampaign is asked, and the background plays only when it finds nothing to continue
    // with.
    if (exitCode == 4 || !ContinueCampaign(this)) MainMenuBackground();
    break;
  case 82:
    if (exitCode == 1) SetChild(new DisplayMultiplayerType());
    break;
  case 136:
    if (exitCode == 1) SetChild(new DisplayMultiplayer(this));
    break;
  default:
    break;
  }
}

void DisplayMain::OnControllerRemoved() {
  if (GWorld) GWorld->CreateControllerRemovedMessage();
}

namespace {

// A std::string must not be built from a null pointer, so an RString without data becomes an empty
// string.
std::string MainMenuPathText(const RString &text) { return text.Data() ? text.Data() : ""; }

// Moves the former profile folder to the new name's folder and renames the
// profile file in it. Refused (false) when either folder is the current
// user's or when the new folder exists already: moving into it would mix
// or replace another player's profile.
bool MoveProfileFolder(const RString &former, const RString &name) {
  const RString from = GetUserDir(former), to = GetUserDir(name), current = GetCurrentUserDir();
  if (from.IsEmpty() || to.IsEmpty()) return false;
  // Compared without regard to case, as Windows does with paths, so another spelling of the
  // current folder is recognised too.
  if (stricmp(MainMenuPathText(to).c_str(), MainMenuPathText(current).c_str()) == 0 ||
      stricmp(MainMenuPathText(from).c_str(), MainMenuPathText(current).c_str()) == 0)
    return false;
  // Trailing separators are cut so that the rename gets plain folder names and the "\\" added
  // below is not doubled.
  std::string source = MainMenuPathText(from), target = MainMenuPathText(to);
  while (!source.empty() && (source.back() == '\\' || source.back() == '/')) source.pop_back();
  while (!target.empty() && (target.back() == '\\' || target.back() == '/')) target.pop_back();
  if (Platform::PathExists(Platform::ToHostPath(target))) {
    LogReportLine("Cannot rename directory, error 0x%x", unsigned(Platform::ErrorAlreadyExists));
    return false;
  }
  std::vector<Platform::FolderEntry> entries;
  // Read handles to the files inside are given up first, since on Windows an open file can keep
  // its folder from being renamed.
  if (Platform::ListFolder(Platform::ToHostPath(source), "*", entries))
    for (const Platform::FolderEntry &entry : entries)
      if (GFileFunctions) (void)GFileFunctions->FlushReadHandle((source + "\\" + entry.name).c_str());
  if (!Platform::RenameFile(Platform::ToHostPath(source), Platform::ToHostPath(target))) {
    LogReportLine("Cannot rename directory, error 0x%x", unsigned(Platform::GetLastError()));
    return false;
  }
  const std::string extension = "." + MainMenuPathText(GUserParamsExtension);
  // The folder has already moved, so the old profile file is looked for under the target:
  // target\Old plus extension becomes target\New plus extension.
  const std::string oldFile = target + "\\" + MainMenuPathText(EncodeFileName(former)) + extension;
  const std::string newFile = target + "\\" + MainMenuPathText(EncodeFileName(name)) + extension;
  if (!Platform::RenameFile(Platform::ToHostPath(oldFile), Platform::ToHostPath(newFile)))
    LogReportLine("Cannot rename profile, error 0x%x", unsigned(Platform::GetLastError()));
  // The folder rename decides the answer. A profile file that could not be renamed is only logged,
  // because the folder is already in its new place.
  return true;
}

// The new user's identity and the engine's view into the profile.
void WriteNewUserProfile(ParamFile &profile, const RString &squad) {
  // An existing "Identity" class is reused, so entries in it that are not written here survive;
  // otherwise a new class is added.
  ParamEntryPtr found = profile.FindEntry("Identity");
  ParamClassPtr identity = found && found->IsClass() ? ParamClassPtr(found->GetClassInterface())
                                                     : profile.AddClass("Identity");
  identity->Add("face", GIdentityFace);
  identity->Add("glasses", GIdentityGlasses);
  identity->Add("speaker", GIdentitySpeaker);
  identity->Add("pitch", GIdentityPitch);
  identity->Add("squad", squad);
  // Without an engine the default view values are written, so the profile gets these entries in
  // either case.
  const EngineViewSettings view = GEngine ? GEngine->GetViewSettings() : EngineViewSettings();
  profile.Add("fovTop", view.fovTop);
  profile.Add("fovLeft", view.fovLeft);
  profile.Add("uiTopLeftX", view.uiTopLeftX);
  profile.Add("uiTopLeftY", view.uiTopLeftY);
  profile.Add("uiBottomRightX", view.uiBottomRightX);
  profile.Add("uiBottomRightY", view.uiBottomRightY);
  profile.Add("tripleHead", int32_t(view.tripleHead ? 1 : 0));
  profile.Add("IGUIScale", IGUIScale);
}

} // namespace

void DisplayMain::CommitNewUser(Display *child) {
  ITextContainer *edit = GetEditContainer(child->GetCtrl(101));
  auto *newUser = dynamic_cast<DisplayNewUser *>(child);
  // Without the name field there is nothing to commit, so the display is closed and the current
  // player stays.
  if (!edit) {
    Display::OnChildDestroyed(DisplayNewUser::IDD, 1);
    return;
  }
  const RString name = edit->GetText();
  // In edit mode the folder is moved only when the names differ in more than case; a change of
  // case alone goes on without a move.
  const bool editMode = newUser && newUser->IsEditMode();
  const RString former = newUser ? newUser->GetFormerName() : RString();
  // A refused or failed move keeps the former name; the display closes so
  // that the move is not tried again.
  if (editMode && stricmp(MainMenuPathText(name).c_str(), MainMenuPathText(former).c_str()) != 0 &&
      !MoveProfileFolder(former, name)) {
    Display::OnChildDestroyed(DisplayNewUser::IDD, 1);
    return;
  }
  // Taken only once the move has succeeded, because the profile read and saved below belongs to
  // the name set here.
  MainMenuTakePlayer(name);
  const RString face = MainMenuSelectedText(*child, 102), glasses = MainMenuSelectedText(*child, 107),
                speaker = MainMenuSelectedText(*child, 103);
  // A list without a selection keeps the current value instead of clearing it.
  if (!face.IsEmpty()) GIdentityFace = face;
  if (!glasses.IsEmpty()) GIdentityGlasses = glasses;
  if (!speaker.IsEmpty()) GIdentitySpeaker = speaker;
  if (CSliderContainer *pitch = GetSliderContainer(child->GetCtrl(104))) GIdentityPitch = pitch->GetThumbPos();
  ITextContainer *squadEdit = GetEditContainer(child->GetCtrl(111));
  const RString squad = squadEdit ? squadEdit->GetText() : RString();
  ParamFile profile;
  bool write = true;
  // A profile that cannot be read is treated by mode: in edit mode it is not written, so the
  // existing file is not replaced by a nearly empty one; a new user starts from the "UserInfo"
  // class of "CfgDefaultSettings" where there is one.
  if (!ParseUserParams(profile)) {
    if (editMode) write = false;
    else if (ParamEntryPtr defaults = Pars().FindEntry("CfgDefaultSettings"))
      if (ParamEntryPtr info = defaults->IsClass() ? defaults->FindEntry("UserInfo") : ParamEntryPtr())
        if (const ParamClass *cls = info->IsClass() ? info->GetClassInterface() : nullptr) (void)profile.Update(*cls);
  }
  if (write) {
    // Written after the defaults were merged in, so the choices made in the display win over them.
    // The profile is applied only after it has been saved.
    WriteNewUserProfile(profile, squad);
    (void)profile.SaveToOwnName();
    ApplyUserProfile();
  }
  // The base handling comes last, after the last read of the child's controls.
  Display::OnChildDestroyed(DisplayNewUser::IDD, 1);
}

// ---- creation ----

Ref<Display> CreateMainMenuUI() { return Ref<Display>(new DisplayMain()); }

// Reports a failed check and answers null, so a caller gets no display from it.
Display *CreateObsoleteOptionsUI(int) {
  FailedCheck("Lib/Ui/displayUI", __LINE__, "Obsolete");
  return nullptr;
}
