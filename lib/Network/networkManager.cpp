/*
 * Gives the rest of the game one entry point to multiplayer, whichever of a client, a server or
 * neither is present. Most methods pass the call to the client or the server the manager owns, and
 * give a neutral answer or do nothing when that side is missing, so callers need no check of their
 * own. Around this sit the session search, the frame hooks, the connection indicator and
 * replaceable factories for the transports. Init prepares the message formats and the enumerator
 * first, SetClient and SetServer then hand in the endpoints, and Close takes the endpoints down
 * before the enumerator they rely on.
 */
#include "lib/Network/networkManager.hpp"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <string>

#include "El/ParamArchive/paramArchive.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/dataFileNames.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Framework/freezeWatchdog.hpp"
#include "Es/Framework/globalAlive.hpp"
#include "Es/Platform/sysSync.hpp"
#include "Es/Platform/windows.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Engine/uiViewport.hpp"
#include "lib/Engine/userConfig.hpp"
#include "lib/Network/networkClient.hpp"
#include "lib/Network/networkClientEndpoint.hpp"
#include "lib/Network/gearPoolMessages.hpp"
#include "lib/Network/networkMessage.hpp"
#include "lib/Network/networkObject.hpp"
#include "lib/Network/networkServer.hpp"
#include "lib/Network/sessionEnum.hpp"
#include "lib/Network/sessionTransports.hpp"
#include "lib/Network/unitRequestMessages.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/progress.hpp"
#include "lib/World/world.hpp"

namespace {
// Not owned: whoever installs a manager must keep it alive until another one, or null, is
// installed. Null selects the manager without a client.
NetworkManager *InstalledNetworkManager = nullptr;
} // namespace

// The cached result of the last lookup or installation. Constant initialisation makes it null
// before the constructors of other static objects run.
constinit std::atomic<NetworkManager *> NetworkManager::CurrentInstance{nullptr};

// Chooses the installed manager or the local fallback and caches the choice. The release store
// lets a thread that loads the pointer with acquire see the manager fully built.
NetworkManager &NetworkManager::FindInstance() {
  // Built on first use, so no static initialiser order matters.
  static NetworkManager withoutClient;
  NetworkManager &current = InstalledNetworkManager ? *InstalledNetworkManager : withoutClient;
  CurrentInstance.store(&current, std::memory_order_release);
  return current;
}

// Returns the manager installed before, so a caller can put it back later; neither the old nor the
// new one is deleted here.
NetworkManager *NetworkManager::SetInstance(NetworkManager *manager) {
  NetworkManager *previous = InstalledNetworkManager;
  InstalledNetworkManager = manager;
  // Without an installed manager the next question finds the one without
  // a client.
  CurrentInstance.store(manager, std::memory_order_release);
  return previous;
}

// The comparison relies on the order of the client states: a state that comes after the receipt of
// the mission must have a higher number.
bool NetworkManager::ClientHoldsMission() const {
  return GetClient() && GetClientState() >= ClientStateMissionReceived;
}

void NetworkManager::AddPublicVariableEventHandler(const RString &name, const GameValue &code) {
  if (NetworkClient *client = GetClient()) client->AddPublicVariableEventHandler(name, code);
}

// ---- chat commands, kicks and bans ----

bool NetworkManager::ProcessChatCommand(const RString &text) {
  NetworkClient *client = GetClient();
  return client && client->ProcessChatCommand(text);
}

// The server drops its objects before the client does when both run here.
void NetworkManager::DestroyObjects() {
  if (_server) _server->DestroyObjects();
  if (NetworkClient *client = GetClient()) client->DestroyObjects();
}

// ---- the client's network objects ----

Object *NetworkManager::GetObject(const NetworkId &id) const {
  // Gives null without a client, and also when the id belongs to a network object that is not an
  // Object.
  const NetworkClient *client = GetClient();
  return client ? dynamic_cast<Object *>(client->GetObject(id)) : nullptr;
}

bool NetworkManager::CreateVehicle(Entity *entity, int32_t list, const RString &name, int32_t index) {
  NetworkClient *client = GetClient();
  return client && client->CreateVehicle(entity, list, name, index);
}

void NetworkManager::CreateTurret(Object *vehicle, const AutoArray<int> &path, Turret *turret) {
  if (NetworkClient *client = GetClient()) client->CreateTurret(vehicle, path, turret, true);
}

void NetworkManager::CreateObject(NetworkObject *object, bool full) {
  if (NetworkClient *client = GetClient()) client->CreateObject(object, true);
}

void NetworkManager::CreateAllObjects() {
  if (NetworkClient *client = GetClient()) client->CreateAllObjects();
}

void NetworkManager::CreateObject(AICenter *center, bool full) {
  if (NetworkClient *client = GetClient()) client->CreateCenterObjects(center);
}

void NetworkManager::CreateCommand(AISubgroup *subgroup, Command *command) {
  if (NetworkClient *client = GetClient()) client->CreateCommand(subgroup, command, false, true);
}

void NetworkManager::RegisterLoadedObjects() {
  if (NetworkClient *client = GetClient()) client->RegisterLoadedObjects();
}

void NetworkManager::DeleteObject(const NetworkId &id) {
  if (NetworkClient *client = GetClient()) client->DeleteObject(id, true);
}

void NetworkManager::DeleteCommand(AISubgroup *subgroup, Command *command) {
  if (NetworkClient *client = GetClient()) client->DeleteCommand(subgroup, command);
}

// Takes the way through the client, so it can be used where no server runs in this process.
// KickOff and Ban act on the local server directly and do nothing without one.
void NetworkManager::KickPlayer(int32_t player) {
  if (NetworkClient *client = GetClient()) client->KickPlayer(player);
}

void NetworkManager::SendCommandFlag(uint8_t value) {
  if (NetworkClient *client = GetClient()) client->SendCommandFlag(value);
}

void NetworkManager::KickOff(int32_t player, int32_t reason) {
  if (_server) _server->KickOff(player, reason);
}

void NetworkManager::Ban(int32_t player) {
  if (_server) _server->Ban(player);
}

// ---- voice, passed to the client ----

namespace {
// Lays a vector out as three floats for the client's voice calls. The callers build it as a
// temporary, which lives to the end of the full expression, so the array pointer is good for that
// one call and must not be kept.
struct ManagerVoiceVector {
  explicit ManagerVoiceVector(const Vector3P &v) : values{v.X(), v.Y(), v.Z()} {}
  float values[3];
};
} // namespace

// Without a client the answer is -1, not 0, so it differs from a channel numbered 0.
int32_t NetworkManager::GetVoiceChannel() const { return GetClient() ? GetClient()->GetVoiceChannel() : -1; }

void NetworkManager::SetVoiceChannel(int32_t channel) {
  if (NetworkClient *client = GetClient()) client->SetVoiceChannel(channel);
}

void NetworkManager::SetVoiceMask(const RString &name) {
  if (NetworkClient *client = GetClient()) client->SetVoiceMask(name);
}

float NetworkManager::GetVoiceValue() const { return GetClient() ? GetClient()->GetVoiceValue() : 0.0f; }

void NetworkManager::SetVoiceListener(const Vector3P &position, const Vector3P &speed) {
  if (NetworkClient *client = GetClient())
    client->SetVoiceListener(ManagerVoiceVector(position).values, ManagerVoiceVector(speed).values);
}

void NetworkManager::SetPlayerVoicePosition(int32_t player, const Vector3P &position, const Vector3P &speed) {
  if (NetworkClient *client = GetClient())
    client->SetVoicePosition(player, ManagerVoiceVector(position).values, ManagerVoiceVector(speed).values);
}

// The vector merely carries three numbers here; they go to the client's obstruction setting, not
// to a position.
void NetworkManager::SetPlayerVoiceValues(int32_t player, const Vector3P &values) {
  if (NetworkClient *client = GetClient()) client->SetVoiceObstruction(player, ManagerVoiceVector(values).values);
}

void NetworkManager::SetVoiceAccommodation(int32_t player, float first, float second) {
  if (NetworkClient *client = GetClient()) client->SetVoiceAccommodation(player, first, second);
}

void NetworkManager::SetPlayerVoiceFactors(int32_t player, float first, float second) {
  if (NetworkClient *client = GetClient()) client->SetVoiceVolume(player, first, second);
}

namespace {
// Null until SetWaypointMessageMaker has been called; until then waypoint changes are not sent.
constinit NetworkManager::WaypointMessageMaker GWaypointMessageMaker = nullptr;

// Common path of the three waypoint calls. Nothing is made while the client does not yet hold the
// mission, and a maker may return null to send nothing. The message belongs to this function and
// is destroyed as soon as SendMsg has returned.
void NetworkSendWaypointChange(NetworkManager &manager, int32_t type, AIGroup *group, int index,
                               const AIWaypoint *waypoint) {
  if (!manager.ClientHoldsMission() || !GWaypointMessageMaker) return;
  if (std::unique_ptr<NetworkSimpleObject> message = GWaypointMessageMaker(type, group, index, waypoint))
    manager.SendMsg(message.get());
}
} // namespace

// Returns the previous maker so that it can be restored; null turns the sending of waypoint
// changes off.
NetworkManager::WaypointMessageMaker NetworkManager::SetWaypointMessageMaker(WaypointMessageMaker maker) {
  WaypointMessageMaker previous = GWaypointMessageMaker;
  GWaypointMessageMaker = maker;
  return previous;
}

void NetworkManager::WaypointCreate(AIGroup *group, int index, const AIWaypoint &waypoint) {
  NetworkSendWaypointChange(*this, WaypointCreateMessage, group, index, &waypoint);
}

void NetworkManager::WaypointUpdate(AIGroup *group, int index, const AIWaypoint &waypoint) {
  NetworkSendWaypointChange(*this, WaypointUpdateMessage, group, index, &waypoint);
}

// There is no waypoint to pass for a deletion, so a maker must accept null with
// WaypointDeleteMessage and work from the group and index.
void NetworkManager::WaypointDelete(AIGroup *group, int index) {
  NetworkSendWaypointChange(*this, WaypointDeleteMessage, group, index, nullptr);
}

// A null group does not stop the request: it goes out with a default network id. The same holds
// for AskForCreateUnit.
void NetworkManager::AskForJoinUnits(NetworkObject *group, const AutoArray<NetworkId> &units, bool silent,
                                     int32_t number) {
  AskForJoinUnitsMessage message;
  message.join = group ? group->GetNetworkId() : NetworkId{};
  message.units = units;
  message.silent = silent;
  message.id = number;
  SendMsg(&message);
}

void NetworkManager::AskForCreateUnit(NetworkObject *group, const RString &type, const Vector3P &position,
                                      const RString &init, float skill, int32_t rank) {
  AskForCreateUnitMessage message;
  message.group = group ? group->GetNetworkId() : NetworkId{};
  message.type = type;
  message.position = position;
  message.init = init;
  message.skill = skill;
  message.rank = rank;
  SendMsg(&message);
}

// Null both without a client and with a client of another class, so the callers need a single test
// for the two cases.
NetworkClientEndpoint *NetworkManager::GetClientEndpoint() const {
  return dynamic_cast<NetworkClientEndpoint *>(GetClient());
}

// The common exit for the game messages built in this class. The object is borrowed for the call,
// which is why callers can pass one from the stack. Without a client endpoint the message is
// dropped and the caller is not told.
void NetworkManager::SendMsg(NetworkSimpleObject *object) {
  if (!object) return;
  if (NetworkClientEndpoint *client = GetClientEndpoint()) client->SendGameMessage(*object);
}

// ---- the server's pool ----

namespace {
// The network id of the taker's unit (its brain's); none without one.
NetworkId ManagerPoolUnit(const EntityAIFull *taker) {
  // A taker can exist without a brain, so both steps are tested before the id is read.
  const AIBrain *brain = taker ? taker->GetBrain() : nullptr;
  return brain ? brain->GetAINetworkId() : NetworkId{};
}
} // namespace

// A missing weapon cancels the request, but a missing taker does not: the message then carries a
// default id. The weapon type travels by its name, since a pointer means nothing on another
// machine.
void NetworkManager::PoolAskWeapon(EntityAIFull *taker, const WeaponType *weapon, int32_t slot) {
  if (!weapon) return;
  PoolAskWeaponMessage message;
  const NetworkId unit = ManagerPoolUnit(taker);
  message.creator = unit.creator, message.id = unit.id;
  message.weapon = weapon->GetName();
  message.slot = slot;
  SendMsg(&message);
}

// Follows the same rules as PoolAskWeapon, with the magazine type's name in place of the weapon's.
void NetworkManager::PoolAskMagazine(EntityAIFull *taker, const MagazineType *type, int32_t slot) {
  if (!type) return;
  PoolAskMagazineMessage message;
  const NetworkId unit = ManagerPoolUnit(taker);
  message.creator = unit.creator, message.id = unit.id;
  message.type = type->GetName();
  message.slot = slot;
  SendMsg(&message);
}

void NetworkManager::PoolReturnWeapon(const WeaponType *weapon) {
  if (!weapon) return;
  PoolReturnWeaponMessage message;
  message.weapon = weapon->GetName();
  SendMsg(&message);
}

// Unlike the other pool messages, this one refers to the magazine itself and not to the name of
// its type.
void NetworkManager::PoolReturnMagazine(Magazine *magazine) {
  if (!magazine) return;
  PoolReturnMagazineMessage message;
  message.magazine = magazine;
  SendMsg(&message);
}

// ---- construction, start-up and shut-down ----

NetworkManager::NetworkManager() = default;

NetworkManager::~NetworkManager() {
  // At exit the keep-alive list may go before the manager; its step names
  // no manager, so the destructor leaves it there and Done does the rest.
  _keepAliveInstalled = false;
  Done();
}

namespace {
// The keep-alive step: long work keeps the voice from recording on.
void NetworkManagerKeepAlive() { NetworkManager::GetInstance().StopVoiceRecording(); }

void NetworkWaitPlatformSleep(uint32_t ms) { Platform::Sleep(ms); }
// The wait of WaitForSessions goes through this pointer, so it can be replaced without touching
// the loop.
constinit NetworkManager::SleepFunction GNetworkWaitSleep = NetworkWaitPlatformSleep;

// Source position of the mission list's assertion.
constexpr const char *NetworkManagerSourceFile = "Lib/Network/network";
constexpr int NetworkManagerMissionListLine = 5027;
} // namespace

// Sets up what is needed before a session can be searched for or run. The flag at the end tells
// Done that there is a keep-alive step to take out again.
void NetworkManager::Prepare() {
  InitMsgFormats();
  StopVoiceRecording();
  GetGlobalAlive()->Add(NetworkManagerKeepAlive);
  _keepAliveInstalled = true;
}

// Brings the manager to the point where sessions can be searched. The order matters: formats and
// indicator come first, then a running session is closed, then the enumerator is made and
// initialised, and the search starts last. A false result means that the enumerator could not be
// made or initialised, or that the search could not be started.
bool NetworkManager::Init(const RString &address, int32_t port, bool startSearch) {
  Prepare();
  SetIndicatorLayout("RscPendingInvitation");
  _address = address;
  _port = port;
  // The endpoints of a running session talk through the enumerator's
  // outside component: they go first, in Close's order, before it may be
  // replaced.
  if (_client || _server) Close();
  ParamFile userConfig;
  (void)ParseGameConfig(userConfig);
  SessionEnum *made = CreateSessionEnum(userConfig);
  // CreateSessionEnum may hand back the enumerator already owned here. Resetting a unique_ptr to
  // its own pointer would delete the object and leave the pointer dangling, so that case is
  // skipped.
  if (made != _sessionEnum.get()) _sessionEnum.reset(made);
  if (!_sessionEnum || !_sessionEnum->Init(SessionApplicationMagic)) {
    // A failed enumerator is dropped at once, because the other methods take a null pointer as the
    // sign that there is no session search.
    _sessionEnum.reset();
    return false;
  }
  // The host list must be read before the search starts, since StartEnumeration passes it on when
  // no address is set.
  _hosts = ReadHostList(HostListFileName);
  return startSearch ? StartEnumeration() : true;
}

// Takes ownership; a client held before is destroyed by the assignment. SetServer works the same
// way.
void NetworkManager::SetClient(std::unique_ptr<NetworkClient> client) { _client = std::move(client); }

void NetworkManager::SetServer(std::unique_ptr<NetworkServer> server) { _server = std::move(server); }

// Null puts the platform's sleep back, so the pointer is valid to call at every poll. The previous
// function is returned for restoring.
NetworkManager::SleepFunction NetworkManager::SetSessionWaitSleep(SleepFunction sleep) {
  SleepFunction previous = GNetworkWaitSleep;
  GNetworkWaitSleep = sleep ? sleep : NetworkWaitPlatformSleep;
  return previous;
}

// The enumerator goes last because the endpoints may still use it while they are being destroyed.
// Resetting an empty pointer does nothing, so a second call does no harm, as happens when Done
// follows an earlier Close.
void NetworkManager::Close() {
  _client.reset();
  _server.reset();
  _sessionEnum.reset();
  _voiceOutputFlag = false;
}

// The full shut-down, also run by the destructor. It can run twice: the flag is cleared once the
// keep-alive step is removed, and the other steps accept what is already empty.
void NetworkManager::Done() {
  Close();
  CloseDiagnosticsFile();
  if (_keepAliveInstalled) {
    GetGlobalAlive()->Remove(NetworkManagerKeepAlive);
    _keepAliveInstalled = false;
  }
  _texQualityPoor.Free();
  _texQualityBad.Free();
  _texDesyncLow.Free();
  _texDesyncHigh.Free();
}

// Ends the running game but, unlike Close, keeps the enumerator, so the search for sessions can
// start again straight away.
void NetworkManager::EndSession() {
  // The pointer is loaded once, so that Suspend and Resume reach the same watchdog even if the
  // global changes in between. The suspension spans both the teardown and the restart of the
  // search.
  FreezeWatchdog *watchdog = GFreezeWatchdog.load();
  if (watchdog) watchdog->Suspend();
  _client.reset();
  _server.reset();
  CloseDiagnosticsFile();
  StartEnumeration();
  if (watchdog) watchdog->Resume();
}

void NetworkManager::CloseDiagnosticsFile() {
  if (!_diagFile) return;
  _diagFile->Close();
  _diagFile.reset();
}

// The flag is cleared whatever StopVoiceCapture answers; its answer goes to the caller. The
// keep-alive step calls this repeatedly during long work, so it must remain usable when nothing is
// being recorded.
bool NetworkManager::StopVoiceRecording() {
  const bool result = StopVoiceCapture();
  _voiceRecording = false;
  return result;
}

// ---- the session search ----

bool NetworkManager::StartEnumeration() {
  // Having no enumerator is not an error here: there is nothing to start, and the call reports
  // success.
  if (!_sessionEnum) return true;
  _enumStart = Glob().time;
  // The host list takes part when no address was given; with an address the enumerator gets null
  // instead. The list is a member, so the pointer stays valid after this call returns.
  return _sessionEnum->Start(_address, _port, _address.GetLength() == 0 ? &_hosts : nullptr);
}

void NetworkManager::StopEnumeration() {
  if (_sessionEnum) _sessionEnum->Stop();
}

// Refreshes the list and then marks each entry against this program's protocol version and mod
// list. Without an enumerator the entries the caller passed in are kept and still marked.
void NetworkManager::UpdateSessions(AutoArray<SessionInfo> &sessions) {
  if (_sessionEnum) _sessionEnum->GetSessions(sessions);
  // Held in a local for the whole loop, because MarkSession gets a bare character pointer into it.
  const RString ownMods = GetModList();
  for (SessionInfo &session : sessions) MarkSession(session, NetworkProtocolVersion, ownMods.Data());
}

int32_t NetworkManager::FindSession(const RString &text, int32_t value) {
  int32_t found = 0;
  // The enumerator gets a reference of its own, so the text outlives the
  // call even when the caller's copy is replaced meanwhile.
  const RString held(text);
  // Without an enumerator the result stays at its starting value of 0.
  if (_sessionEnum) _sessionEnum->Find(found, held, value);
  return found;
}

namespace {
// WaitForSessions polls this often and searches again after this long
// without a session (ms).
constexpr uint32_t NetworkWaitPollMs = 100;
// The test is for more than this time. With polls of exactly 100 ms, the 25th sees 2500 and goes
// on waiting, and the 26th sees 2600 and searches again.
constexpr int32_t NetworkWaitSearchAgainMs = 2500;
// The progress of the wait: shown after this delay (ms), kept no minimum.
constexpr int32_t NetworkWaitProgressDelayMs = 250;
} // namespace

// Blocks the caller until a session is found, Escape is pressed or the enumerator disappears; the
// first gives true, the other two false. Each round checks these three, then sleeps, runs the
// keep-alive steps and redraws the progress.
bool NetworkManager::WaitForSessions() {
  // Without an enumerator no session can turn up: nothing to wait for.
  if (!_sessionEnum) return false;
  char title[512];
  // A translated title longer than 511 characters is cut off, and the buffer stays terminated.
  std::snprintf(title, sizeof title, "%s", LocalizeStringByName("STR_DISP_CLIENT_TEXT").Data());
  Ref<Progress> progress = StartProgress(false, RString(title), NetworkWaitProgressDelayMs, 0);
  // Each way out of the loop must call this, or the progress display would not be finished. It
  // tolerates a null progress.
  const auto endProgress = [&progress] {
    if (progress) progress->Finish();
    progress.Free();
  };
  StartEnumeration();
  int32_t searchStart = GetAppTimeMs();
  for (;;) {
    // Escape is tested before the session count, so it wins when both happen in the same round.
    if (Platform::KeyPressedSinceLastQuery(Platform::VirtualKeyEscape)) {
      endProgress();
      return false;
    }
    // The keep-alive may have closed the enumerator meanwhile.
    if (!_sessionEnum) {
      endProgress();
      return false;
    }
    if (_sessionEnum->GetSessionCount() > 0) {
      // Just the search stops; the enumerator stays, so the caller can still read the sessions
      // found.
      StopEnumeration();
      endProgress();
      return true;
    }
    // The pause comes before the keep-alive, whose steps may change the manager. That is why the
    // enumerator is tested again at the top of the loop and not kept in a local.
    GNetworkWaitSleep(NetworkWaitPollMs);
    GlobalAlive();
    ProgressRefresh();
    const int32_t now = GetAppTimeMs();
    if (now - searchStart > NetworkWaitSearchAgainMs) {
      StartEnumeration();
      searchStart = now;
    }
  }
}

// ---- frame hooks ----

void NetworkManager::RunFrameHooks() {
  // The size is read anew on each pass, so a hook added by another hook is already called in this
  // frame.
  for (int i = 0; i < _frameHooks.Size(); ++i) _frameHooks[i]->OnFrame();
}

// The hooks are borrowed, so one must be removed before it is destroyed. Adding does not look for
// duplicates: a hook added twice runs twice a frame and has to be removed twice.
int NetworkManager::AddFrameHook(NetworkFrameHook *hook) { return _frameHooks.Add(hook); }

bool NetworkManager::RemoveFrameHook(NetworkFrameHook *hook) {
  for (int i = 0; i < _frameHooks.Size(); ++i)
    if (_frameHooks[i] == hook) {
      _frameHooks.Delete(i);
      // Stops at the first match, which also avoids walking on through an array that has just
      // changed.
      return true;
    }
  return false;
}

// ---- the connection indicator ----

namespace {
// An empty picture name gives an empty reference, which DrawIndicatorPicture later takes as
// nothing to draw.
Ref<Texture> NetworkIndicatorPicture(const ParamEntryPtr &cls, const char *entry) {
  const RString name = FindPicture((cls >> entry)->GetValue());
  return name.GetLength() ? GlobLoadTexture(name.Data()) : Ref<Texture>();
}
} // namespace

// Reads the place and pictures of the indicator from a config class. Position and size are
// fractions of the screen, turned into pixels when drawing.
void NetworkManager::SetIndicatorLayout(const RString &className) {
  // An empty string may have null data, so an empty literal stands in for it.
  const ParamEntryPtr cls = Pars() >> (className.Data() ? className.Data() : "");
  _indicatorX = (cls >> "x")->GetFloat();
  _indicatorY = (cls >> "y")->GetFloat();
  _indicatorW = (cls >> "w")->GetFloat();
  _indicatorH = (cls >> "h")->GetFloat();
  _texQualityPoor = NetworkIndicatorPicture(cls, "textureConnectionQualityPoor");
  _texQualityBad = NetworkIndicatorPicture(cls, "textureConnectionQualityBad");
  // The two desync pictures are taken as a pair. If one entry is missing the other is ignored, and
  // both fall back to the quality pictures: poor serves for low and bad for high.
  if (cls && cls->FindEntry("textureDesyncLow") && cls->FindEntry("textureDesyncHigh")) {
    _texDesyncLow = NetworkIndicatorPicture(cls, "textureDesyncLow");
    _texDesyncHigh = NetworkIndicatorPicture(cls, "textureDesyncHigh");
  } else {
    _texDesyncLow = _texQualityPoor;
    _texDesyncHigh = _texQualityBad;
  }
}

NetworkManager::IndicatorLayout NetworkManager::GetIndicatorLayout() const {
  IndicatorLayout layout;
  layout.x = _indicatorX, layout.y = _indicatorY, layout.w = _indicatorW, layout.h = _indicatorH;
  layout.qualityPoor = _texQualityPoor, layout.qualityBad = _texQualityBad;
  layout.desyncLow = _texDesyncLow, layout.desyncHigh = _texDesyncHigh;
  return layout;
}

// A local server's own level takes precedence over the client's; the client is asked when there is
// no server.
int32_t NetworkManager::GetDesyncLevel() const {
  if (_server) return _server->GetDesyncLevel();
  const NetworkClient *client = GetClient();
  return client ? client->GetDesyncLevel() : 0;
}

int32_t NetworkManager::GetConnectionQuality() const {
  const NetworkClient *client = GetClient();
  return client ? client->GetConnectionQuality() : 0;
}

// The picture is drawn in a method of its own because it returns early when there is nothing to
// show. The diagnostics of server and client must still be updated in that case.
void NetworkManager::DrawIndicator() {
  DrawIndicatorPicture();
  if (_server) _server->UpdateDiagnostics();
  if (NetworkClient *client = GetClient()) client->UpdateDiagnostics();
}

// Server first, then client: this order fixes the layout of the archive, so changing it would make
// existing data unreadable. Zero means success. The first non-zero result is reported and
// returned, and whatever was handled before it is not undone.
int32_t NetworkManager::SerializeMP(ParamArchive &ar) {
  if (_server) {
    if (const int32_t result = _server->SerializeMP(ar)) {
      ReportFailedStatement("_server->SerializeMP(ar)");
      return result;
    }
  }
  if (NetworkClientEndpoint *client = GetClientEndpoint()) {
    if (const int32_t result = client->SerializeMP(ar)) {
      ReportFailedStatement("_client->SerializeMP(ar)");
      return result;
    }
  }
  return 0;
}

// Picks at most one picture. Connection quality comes first, and the desync level is consulted
// when quality yields no picture, either because its value is neither 1 nor 2 or because that
// texture is missing.
void NetworkManager::DrawIndicatorPicture() {
  Texture *picture = nullptr;
  switch (GetConnectionQuality()) {
  case 1: picture = _texQualityPoor; break;
  case 2: picture = _texQualityBad; break;
  default: break;
  }
  if (!picture) {
    switch (GetDesyncLevel()) {
    case 1: picture = _texDesyncLow; break;
    case 2: picture = _texDesyncHigh; break;
    default: break;
    }
  }
  if (!picture || !GEngine) return;
  // Scales the fractions to pixels, rounding each value by itself: an x of 0.9 on a width of 1920
  // gives 1728.
  const float w = float(GEngine->Width2D()), h = float(GEngine->Height2D());
  const Rect2D rect(std::round(_indicatorX * w), std::round(_indicatorY * h), std::round(_indicatorW * w),
                    std::round(_indicatorH * h));
  // The values come from config, so infinity or not-a-number is possible; such a rectangle is not
  // drawn.
  for (float value : {rect.x, rect.y, rect.w, rect.h})
    if (!std::isfinite(value)) return;
  Draw2DPars pars;
  pars.SetColor(PackedColor(0xffffffff));
  AbstractTextBank *bank = GEngine->TextBank();
  // Without a text bank the picture is drawn from mip level 0.
  pars.mip = MipInfo{picture, bank ? bank->UseMipmap(picture, 0, 0, 100).levelInUse : 0};
  GEngine->Draw2D(pars, rect, Rect2D(0, 0, w, h));
}

// ---- answers of the manager itself ----

RString NetworkManager::GetPlayerName(int32_t player) const {
  // Names are looked up on the local server alone, so a process that is just a client gets the
  // placeholder. A null name means that the server does not know the player.
  if (_server)
    if (const char *name = _server->FindPlayerName(player)) return RString(name);
  static const RString unknown("Unknown player");
  return unknown;
}

void NetworkManager::SetMaxPlayers(int32_t limit) {
  if (_server) _server->SetMaxPlayers(limit);
}

// Without a server the limit is 1. With one, the answer comes from GetCreatedMaxPlayers, so do not
// assume that it follows a later SetMaxPlayers.
int32_t NetworkManager::GetMaxPlayers() const { return _server ? _server->GetCreatedMaxPlayers() : 1; }

void NetworkManager::InitMission(const RString &mission, const RString &world) {
  if (_server) _server->InitMission(mission, world);
}

void NetworkManager::SetMissionName(const RString &name) {
  if (_server) _server->SetMissionName(name);
}

void NetworkManager::SetupMission(int32_t difficulty, const RString &displayName, bool buildRoles, bool noCopy,
                                  const RString &addOn, bool lockAI) {
  if (_server) _server->SetupMission(difficulty, displayName, buildRoles, noCopy, addOn, lockAI);
}

void NetworkManager::ResetRoles() {
  if (_server) _server->ResetRoles();
}

// -1 without a server, so it cannot be mistaken for an index of 0.
int32_t NetworkManager::SetPlayable(Person *person) { return _server ? _server->SetPlayable(person) : -1; }

void NetworkManager::SendMissionFile() {
  if (_server) _server->SendMissionFile(0);
}

void NetworkManager::SetSaveType(int32_t type) {
  if (_server) _server->SetSaveType(type);
}

int32_t NetworkManager::GetSaveType() const { return _server ? _server->GetSaveType() : -1; }

void NetworkManager::ClearSaveType(int32_t type) {
  // A negative type clears whatever is set; another type clears just its own value. With type 2
  // set, a call with 1 changes nothing, while 2 or -1 sets it to -1, the same value GetSaveType
  // gives without a server.
  if (_server && (type < 0 || _server->GetSaveType() == type)) _server->SetSaveType(-1);
}

void NetworkManager::SetEstimatedEndTime(int32_t time) {
  if (_server) _server->SetEstimatedEndTime(time);
}

int32_t NetworkManager::GetObjectOwner(const NetworkId &id) const {
  return _server ? _server->GetObjectOwnerNumber(id) : 0;
}

int32_t NetworkManager::GetPlayerLimitStep(int32_t step) const {
  return _server ? _server->GetPlayerLimitStep(step) : 1;
}

// Adds both sides, so a process that runs a server and a client counts the two together.
int32_t NetworkManager::GetTransportCounter() const {
  const NetworkClient *client = GetClient();
  return (_server ? _server->GetTransportCounter() : 0) + (client ? client->GetTransportCounter() : 0);
}

void NetworkManager::SetServerState(int32_t state) {
  if (_server) _server->SetServerState(state);
}

int32_t NetworkManager::GetPlayerState(int32_t player) const {
  return _server ? _server->GetPlayerState(player) : 0;
}

Vector3P NetworkManager::GetPlayerPosition(int32_t player) const {
  return _server ? _server->GetPlayerPosition(player) : Vector3P(0, 0, 0);
}

int32_t NetworkManager::GetPlayerPlayTime(int32_t player) const {
  // Without a server the time is the largest int32_t, so a comparison against a minimum play time
  // succeeds.
  return _server ? _server->GetPlayerPlayTime(player) : 2147483647;
}

void NetworkManager::SetRoleLifeState(int32_t roleIndex, int32_t lifeState) {
  if (_server) _server->SetRoleLifeState(roleIndex, lifeState);
}

// ---- the client's players and roles ----

void NetworkManager::GetPlayerList(AutoArray<NetworkPlayerListEntry> &players) const {
  // Cleared before the client is looked for, so the caller gets an empty list and not an old one
  // when there is no client.
  players.Clear();
  const NetworkClient *client = GetClient();
  if (!client) return;
  for (const PlayerIdentity &identity : client->GetIdentities())
    players.Add(NetworkPlayerListEntry{identity.player, identity.GetName()});
}

int NetworkManager::NPlayerRoles() const {
  const NetworkClient *client = GetClient();
  return client ? client->GetRoles().Size() : 0;
}

const PlayerRole *NetworkManager::GetPlayerRole(int index) const {
  const NetworkClient *client = GetClient();
  return client ? client->GetRole(index) : nullptr;
}

const PlayerRole *NetworkManager::GetMyPlayerRole() const {
  const NetworkClient *client = GetClient();
  // Looks up the role by the client's own player number, the same search that FindPlayerRole makes
  // for others.
  return client ? client->FindPlayerRole(client->GetOwnPlayer()) : nullptr;
}

const PlayerRole *NetworkManager::FindPlayerRole(int32_t player) const {
  const NetworkClient *client = GetClient();
  return client ? client->FindPlayerRole(player) : nullptr;
}

const PlayerIdentity *NetworkManager::FindIdentity(int32_t player) const {
  const NetworkClient *client = GetClient();
  return client ? client->FindIdentity(player) : nullptr;
}

// Null means no client, while an empty array means a client that knows no players. The array
// belongs to the client, so the pointer must not be kept after the client is replaced or closed.
const AutoArray<PlayerIdentity> *NetworkManager::GetIdentities() const {
  const NetworkClient *client = GetClient();
  return client ? &client->GetIdentities() : nullptr;
}

void NetworkManager::HCSetGroup(AIUnit *unit, const AIHCGroup &entry) {
  if (NetworkClient *client = GetClient()) client->HCSetGroup(unit, entry);
}

// Sends the object's update classes as guaranteed messages.
void NetworkManager::UpdateObject(NetworkObject *object) {
  if (NetworkClient *client = GetClient()) client->UpdateObjectAllClasses(object, NMFGuaranteed);
}

void NetworkManager::UpdateObjectNow(Object *object) {
  if (NetworkClient *client = GetClient()) client->UpdateObjectAllClasses(object, NMFGuaranteed);
}

void NetworkManager::AddLoadedObject(NetworkObject *object) {
  if (NetworkClient *client = GetClient()) client->AddRestoredObject(object);
}

void NetworkManager::ClearSerializedObjects() {
  if (NetworkClient *client = GetClient()) client->ClearRestoredObjects();
}

// Points into the client's own list, which ClearSerializedObjects empties; without a client the
// result is null.
const AutoArray<NetworkObject *> *NetworkManager::GetSerializedObjects() const {
  const NetworkClient *client = GetClient();
  return client ? &client->GetRestoredObjects() : nullptr;
}

void NetworkManager::LockSession(bool lock) {
  if (_server) _server->SetSessionLocked(lock);
}

// Adds the squad's nick to the name, so a player "Fox" in a squad with the nick "RED" is shown as
// "Fox [RED]". Without a squad the plain name is returned.
RString PlayerIdentity::GetName() const {
  if (!squad) return name;
  // Building a std::string from a null pointer is undefined, so null data of either part is
  // replaced by an empty text.
  const std::string shown = std::string(name.Data() ? name.Data() : "") + " [" +
                            (squad->nick.Data() ? squad->nick.Data() : "") + "]";
  return RString(shown.c_str());
}

// A missing client is a caller's error here and is reported, unlike in the other getters. A client
// that is not an endpoint also gives null, but without a report.
const AutoArray<MPMissionInfo> *NetworkManager::GetMissionList() {
  if (!_client) {
    FailedAssertion(NetworkManagerSourceFile, NetworkManagerMissionListLine, "_client");
    return nullptr;
  }
  // The list the server last sent the client (network command 12).
  const auto *endpoint = dynamic_cast<const NetworkClientEndpoint *>(_client.get());
  return endpoint ? &endpoint->GetServerMissions() : nullptr;
}

int32_t NetworkManager::GetClientState() const {
  return GetClient() ? GetClient()->GetClientState() : 0;
}

int32_t NetworkManager::GetServerState() const {
  return GetClient() ? GetClient()->GetServerState() : 0;
}

int32_t NetworkManager::GetPlayer() const {
  return GetClient() ? GetClient()->GetPlayer() : 0;
}

int32_t NetworkManager::GetServerTime() const {
  return GetClient() ? GetClient()->GetServerTime() : 0;
}

int32_t NetworkManager::GetEstimatedEndServerTime() const {
  return GetClient() ? GetClient()->GetEstimatedEndServerTime() : 0;
}

void NetworkManager::ResetServerProgress() {
  if (GetClient()) GetClient()->ResetServerProgress();
}

void NetworkManager::GetServerProgress(float &first, float &second) const {
  // The outputs are set before the client is asked, so the caller has defined values even without
  // one.
  first = 1.0f, second = 0.0f;
    if (GetClient()) GetClient()->GetServerProgress(first, second);
}

void NetworkManager::SetClientState(int32_t state) {
  if (GetClient()) GetClient()->SetClientState(state);
}

// Without a client the result is false and the caller's progress value is left as it was.
bool NetworkManager::GetLoadProgress(float &progress) const {
  return GetClient() && GetClient()->GetLoadProgress(progress);
}

void NetworkManager::SyncClock() {
  if (GetClient()) GetClient()->SyncClock();
}

int32_t NetworkManager::GetClientTime() const {
  return GetClient() ? GetClient()->GetClientTime() : 0;
}

int32_t NetworkManager::GetCreatorId() const {
  return GetClient() ? GetClient()->GetCreatorId() : 0;
}

// Falls back to NoEstimatedEnd, whereas GetEstimatedEndServerTime falls back to 0; the two results
// cannot be tested for absence in the same way.
int32_t NetworkManager::GetEstimatedEndTime() const {
  return GetClient() ? GetClient()->GetEstimatedEndTime() : NoEstimatedEnd;
}

bool NetworkManager::IsUpdateLate() const {
  return GetClient() && GetClient()->IsUpdateLate();
}

RString NetworkManager::GetOwnPlayerName() const {
  const NetworkClient *client = GetClient();
  const RString name = client ? client->GetOwnPlayerName() : RString();
  // An empty name from the client counts as none, so the user's profile name also serves while the
  // client has no name yet.
  return name.GetLength() > 0 ? name : GetUserProfileName();
}

RString GetLocalPlayerName() { return NetworkManager::GetInstance().GetOwnPlayerName(); }

namespace {
// Atomic, so the source can be exchanged while another thread asks for the port.
std::atomic<DefaultPortSource> DefaultPortSourceNow{nullptr};
} // namespace

int32_t GetDefaultPort() {
  // Loaded once, so that the pointer tested is also the one called, even if it is exchanged in
  // between.
  const DefaultPortSource source = DefaultPortSourceNow.load();
  return source ? source() : NetworkDefaultPort;
}

// Returns the source set before; null brings the built-in NetworkDefaultPort back.
DefaultPortSource SetDefaultPortSource(DefaultPortSource source) { return DefaultPortSourceNow.exchange(source); }

// ---- the outside components this system does not have ----

namespace {
// Both factories start as null, and the two create functions then return null, so their callers
// must be ready to get no transport. Each setter returns the previous factory for restoring.
ServerSessionTransportFactory GServerTransportFactory = nullptr;
ClientSessionTransportFactory GClientTransportFactory = nullptr;
} // namespace

ClientSessionTransportFactory SetClientSessionTransportFactory(ClientSessionTransportFactory factory) {
  ClientSessionTransportFactory previous = GClientTransportFactory;
  GClientTransportFactory = factory;
  return previous;
}

ClientSessionTransport *CreateClientSessionTransport(const ParamFile &config) {
  return GClientTransportFactory ? GClientTransportFactory(config) : nullptr;
}

ServerSessionTransportFactory SetServerSessionTransportFactory(ServerSessionTransportFactory factory) {
  ServerSessionTransportFactory previous = GServerTransportFactory;
  GServerTransportFactory = factory;
  return previous;
}

ServerSessionTransport *CreateServerSessionTransport(const RString &transportName, const RString &password,
                                                     int32_t reserved, int32_t parameter) {
  return GServerTransportFactory ? GServerTransportFactory(transportName, password, reserved, parameter) : nullptr;
}

// Keeps one entry per player: a known player's position is overwritten in place, and a new player
// is appended. The search is linear through the whole list.
void NetworkManager::SetPlayerCameraPosition(int32_t player, const Vector3P &position) {
  for (auto &[id, camera] : _playerCameras)
    if (id == player) {
      camera = position;
      return;
    }
  _playerCameras.Add({player, position});
}

// When the player has no entry the result is false and the caller's position stays untouched.
bool NetworkManager::GetPlayerCameraPosition(int32_t player, Vector3P &position) const {
  for (const auto &[id, camera] : _playerCameras)
    if (id == player) {
      position = camera;
      return true;
    }
  return false;
}
