// The in-game map display and the briefing display: their construction,
// keys, buttons and closing, the briefing's section sounds, and the global
// entry points that reach the open briefing.
#include "lib/Ui/briefingDisplays.hpp"

#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/fileBuffer.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Buildings/detector.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Mission/weaponPool.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/chat.hpp"
#include "lib/Ui/chatChannels.hpp"
#include "lib/Ui/displayGear.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/Ui/itemsPool.hpp"
#include "lib/Ui/missionResources.hpp"
#include "lib/Ui/missionSession.hpp"
#include "lib/Ui/staticMapMain.hpp"
#include "lib/Ui/unitWeaponsInfo.hpp"
#include "lib/World/soundSystem.hpp"
#include "lib/World/world.hpp"

namespace {

// The briefing built last, not owned here. Init sets the pointer and the destructor resets it, so
// it can be null at any time between briefings. Readers test it on each use and do not keep it.
DisplayGetReady *GCurrentGetReady = nullptr;

constexpr int32_t BriefingFirstRadioChannel = 7, BriefingLastRadioChannel = 16;
// The sound object's kind of a speech.
constexpr int BriefingSpeechKind = 2;
constexpr const char *BriefingWeaponsFile = "weapons.cfg";
constexpr const char *const BriefingSoundSections[DisplayGetReady::BriefingSoundCount] = {"__plan", "__briefing",
                                                                                          "group", "teamswitch"};
constexpr World::BriefingSound BriefingSoundOfSection[DisplayGetReady::BriefingSoundCount] = {
    World::BriefingPlan, World::BriefingNotes, World::BriefingGroup, World::BriefingTeamSwitch};

// Whether the in-game interface keeps the keys for itself.
bool BriefingKeysCaptured() {
  // Without a world, or with an interface of another class, the cast gives null and the keys count
  // as free.
  const auto *ui = GWorld ? dynamic_cast<const InGameUI *>(GWorld->GetInGameUI()) : nullptr;
  return ui && ui->CapturesKeys();
}

// The integer entry of the configuration, else the default.
bool BriefingConfigSwitch(const ParamEntry &cls, const char *name, bool def) {
  ParamEntryPtr entry = cls.FindEntry(name);
  // Any non-zero integer switches the entry on; the default counts only when the entry is missing,
  // not when it is 0.
  return entry ? entry->GetInt() != 0 : def;
}

// The save folder's weapons file; empty without a save folder.
RString BriefingWeaponsPath() {
  const RString folder = GetSaveDirectory();
  return folder.IsEmpty() ? RString() : folder + BriefingWeaponsFile;
}

} // namespace

// ---- the in-game map ----

DisplayMainMap::DisplayMainMap() : DisplayMap(Resource) {
  SetEnableDisplay(false);
  ShowWarrant(false);
  ShowWalkieTalkie(false);
  _showGPS = true;
  // Without a world there are no triggers to look at, and the walkie-talkie stays hidden as set
  // above.
  if (!GWorld) return;
  const AutoArray<SoftLink<Object>> &sensors = GWorld->SensorsMap();
  for (int i = sensors.Size() - 1; i >= 0; --i) {
    const Detector *detector = AsDetector(sensors[i].GetLink());
    if (!detector) continue;
    const int channel = int(detector->GetActivationBy());
    if (channel < BriefingFirstRadioChannel || channel > BriefingLastRadioChannel) continue;
    // An active trigger that does not repeat is used up. One not yet active, or one that repeats,
    // still needs the radio, and a single such trigger is enough to end the search.
    if (detector->IsActive() && !detector->IsRepeating()) continue;
    ShowWalkieTalkie(true);
    break;
  }
}

bool DisplayMainMap::OnKeyDown(int32_t key) { return !BriefingKeysCaptured() && DisplayMap::OnKeyDown(key); }

bool DisplayMainMap::OnKeyUp(int32_t key) { return !BriefingKeysCaptured() && DisplayMap::OnKeyUp(key); }

void DisplayMainMap::OnButtonClicked(int32_t idc) {
  if (idc == IDCClose && IsInGame()) {
    // The display does not exit itself here: the world is asked to hide the map, and the return
    // keeps the base class from also acting on the click.
    if (GWorld) (void)GWorld->ShowMap(false);
    return;
  }
  DisplayMap::OnButtonClicked(idc);
}

void DisplayMainMap::Destroy() {
  // Closing the user dialogs lets the world's reference to this map go:
  // the display stays alive until the call returns.
  Ref<Display> self(this);
  if (GWorld) GWorld->CloseUserDialogs(0);
}

Ref<Display> CreateDisplayMainMap() { return Ref<Display>(new DisplayMainMap()); }

// ---- the briefing ----

DisplayGetReady::DisplayGetReady() : DisplayMap(Resource) { Init(); }

DisplayGetReady::DisplayGetReady(const char *resource) : DisplayMap(resource) { Init(); }

// Shared by both constructors, so it runs before the constructor of any derived briefing.
void DisplayGetReady::Init() {
  GCurrentGetReady = this;
  SetEnableSimulation(false);
  SetEnableDisplay(false);
  _showCompass = _showWatch = false;
  ShowWalkieTalkie(false);
  _showGPS = false;
  const ParamFile &mission = MissionConfig();
  _showMap = BriefingConfigSwitch(mission, "showMap", true);
  ShowBriefing(true);
  ShowNotepad(BriefingConfigSwitch(mission, "showNotepad", true));

  const AIBrain *brain = GWorld ? GWorld->GetCameraOnBrain() : nullptr;
  // In single player only the group leader counts as having a unit; in multiplayer any brain will
  // do. This must be set before the weapons are built, because BuildWeaponsInfo fills the pool
  // only when it is true, and OnDestroy uses it to decide whether the gear is applied.
  _hasUnit = brain && (!GWorld->IsSinglePlayer() || brain->IsGroupLeader());

  // A file that cannot be read leaves the information empty: the gear
  // display then shows empty soldiers.
  const RString path = BriefingWeaponsPath();
  // An existing file takes precedence over what the soldiers carry now. BuildWeaponsInfo runs only
  // when there is no save folder or no file, not after a failed load.
  if (!path.IsEmpty() && QIFStream::FileExists(path.Data())) (void)LoadWeapons(path);
  else BuildWeaponsInfo();

  _showGearOnExit = true;
  // The multiplayer briefings read the same class.
  if (ParamEntryPtr cls = Pars().FindEntry(Resource); cls && cls->IsClass())
    _showGearOnExit = BriefingConfigSwitch(*cls, "showGearOnExit", true);

  LoadChatListLayout("RscChatListBriefing");
  // The channel is changed, and the world told, only when it is not 1 already.
  if (NetworkManager::GetInstance().GetClientState() > 1 && GetChatChannel() != 1) {
    SetChatChannel(1);
    if (GWorld) GWorld->OnChatChannelChanged();
  }

  if (const auto *document = dynamic_cast<const CHTML *>(GetCtrl(IDCBriefing))) {
    const int section = document->GetCurrentSection();
    // The document already stands at a section, so that section is shown by its first name. During
    // construction the call reaches this class's ShowSection, and its sound can therefore start
    // before the constructor returns.
    if (section >= 0 && !document->GetSectionNames(section).empty())
      ShowSection(document->GetSectionNames(section)[0]);
  }
}

DisplayGetReady::~DisplayGetReady() {
  LoadChatListLayout("RscChatListDefault");
  // A newer briefing may have been built before this one goes: it stays
  // the current one.
  if (GCurrentGetReady == this) GCurrentGetReady = nullptr;
  StopBriefingSound();
}

AbstractWave *DisplayGetReady::GetBriefingSound() const { return _briefingSound.GetRef(); }

void DisplayGetReady::StopBriefingSound() {
  // Callers need not check for a sound first: with none held this does nothing.
  if (!_briefingSound) return;
  _briefingSound->Stop();
  _briefingSound = Ref<AbstractWave>();
}

void DisplayGetReady::PlayBriefingSound(int index) {
  // The index is a place in BriefingSoundSections, from 0 to 3, and is mapped to the world's own
  // numbering: index 1, "__briefing", gives BriefingNotes.
  const RString name = GWorld ? GWorld->_briefingSounds[BriefingSoundOfSection[index]] : RString();
  if (name.IsEmpty() || !FindSoundClass(name)) return;
  SoundPars pars;
  if (!FindSound(name, pars) || pars.name.IsEmpty() || !GSoundSystem) return;
  Ref<AbstractWave> wave = GSoundSystem->CreateWave(pars.name.Data(), false, false);
  if (!wave) return;
  wave->SetKind(BriefingSpeechKind);
  wave->SetVolume(pars.vol, pars.freq, true);
  wave->Play();
  // Held so that StopBriefingSound can end it when another section is shown or the briefing goes.
  _briefingSound = wave;
}

void DisplayGetReady::ShowSection(const RString &name) {
  DisplayMap::ShowSection(name);
  // Stops the old sound on every change of section, even when the new one has no sound of its own.
  StopBriefingSound();
  const char *text = name.Data() ? name.Data() : "";
  for (int i = 0; i < BriefingSoundCount; ++i) {
    // The comparison ignores case, so "Group" finds "group". A null name was turned into an empty
    // text above, since stricmp needs a real string.
    if (stricmp(text, BriefingSoundSections[i]) != 0) continue;
    if (!_briefingSoundPlayed[i]) {
      // Marked before playing, so a section whose sound is missing or cannot be created is not
      // tried again.
      _briefingSoundPlayed[i] = true;
      PlayBriefingSound(i);
    }
    return;
  }
}

void DisplayGetReady::OnSimulate(EntityAI *vehicle) {
  // The map display preloads again with its own budget, under the same
  // condition.
  if (GWorld && (!GetMap() || GetMap()->IsAnimEmpty())) GWorld->PreloadAroundCamera(0.03f);
  DisplayMap::OnSimulate(vehicle);
}

void DisplayGetReady::OnChildDestroyed(int32_t idd, int32_t exitCode) {
  DisplayMap::OnChildDestroyed(idd, exitCode);
  // The call names Display on purpose: this class's own OnButtonClicked would answer 1 by opening
  // the gear display again. The lobby answer below exits with 2 only while no exit code is set
  // yet.
  if (idd == DisplayGear::IDD && exitCode == 1) Display::OnButtonClicked(1);
  else if (idd == LobbyConfirmIDD && exitCode == 1 && GetExitCode() < 0) Exit(2);
}

void DisplayGetReady::OnButtonClicked(int32_t idc) {
  if (idc == 1) {
    if (!_showGearOnExit) {
      Display::OnButtonClicked(idc);
      return;
    }
    AIBrain *brain = GWorld ? GWorld->GetCameraOnBrain() : nullptr;
    // The gear display is handed this briefing's own weapons information and pool, the same
    // objects that OnDestroy saves and applies.
    SetChild(new DisplayGear(this, GetEnableSimulation(), _weaponsInfo.get(), _pool.GetRef(), brain, true,
                             GearDisplayResource));
    return;
  }
  if (idc == 2) {
    NetworkManager &network = NetworkManager::GetInstance();
    const char *text = nullptr;
    // A server gets its own question and any other network game the client's. In single player, or
    // without a world, the click is passed on at once and the text stays null, so no question is
    // asked.
    if (network.HasServer()) text = "STR_MSG_CONFIRM_RETURN_LOBBY";
    else if (!GWorld || GWorld->IsSinglePlayer()) Display::OnButtonClicked(idc);
    else text = "STR_MSG_CONFIRM_RETURN_LOBBY_CLIENT";
    if (!text) return;
    CreateQuestionBox(LocalizeStringByName(text), LobbyConfirmIDD);
    return;
  }
  DisplayMap::OnButtonClicked(idc);
}

void DisplayGetReady::OnDestroy() {
  if (_hasUnit) {
    if (GWorld && GWorld->IsSinglePlayer()) {
      // Saving has to come before ApplyWeaponsInfo, which clears the entries once they are handed
      // out; the other way round the file would hold no soldiers.
      const RString path = BriefingWeaponsPath();
      if (!path.IsEmpty()) (void)SaveWeapons(path);
    }
    ApplyWeaponsInfo();
    // The campaign's pool takes back what is left here, in multiplayer as well as in single
    // player.
    if (WeaponPool::CampaignPoolEnabled()) WeaponPool::Fill(*_pool);
  }
  DisplayMap::OnDestroy();
}

// ---- the open briefing ----

DisplayGetReady *CurrentGetReadyDisplay() { return GCurrentGetReady; }

void ReceiveWeaponsPool(NetworkMessageContext &context) {
  // A message that arrives while no briefing is open is left unread.
  if (DisplayGetReady *briefing = GCurrentGetReady) (void)briefing->GetPool().GetWeapons().TransferMsg(context);
}

void ReceiveMagazinesPool(NetworkMessageContext &context) {
  if (DisplayGetReady *briefing = GCurrentGetReady) (void)briefing->GetPool().GetMagazines().TransferMsg(context);
}

void RefreshBriefingWeapons() {
  if (!GWorld) return;
  // The menu's topmost display may be any display; the cast lets only map displays through, the
  // briefing among them.
  if (auto *menu = dynamic_cast<Display *>(GWorld->GetOptions()))
    if (auto *map = dynamic_cast<DisplayMap *>(menu->GetTop())) map->BuildWeaponsInfo();
  if (auto *map = dynamic_cast<DisplayMap *>(GWorld->GetMainMapDisplay())) map->BuildWeaponsInfo();
}
