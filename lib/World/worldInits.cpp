// The vehicles' init statements, the switchable units and the time
// acceleration keys.
#include <cstdio>
#include <type_traits>

#include "El/Common/perfLog.hpp"
#include "El/Evaluator/gameState.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Network/networkMessage.hpp"
#include "lib/Network/unitRequestMessages.hpp"
#include "lib/Objects/objectScriptValue.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/userActions.hpp"
#include "lib/Vehicles/weaponCargoMessages.hpp"
#include "lib/World/world.hpp"

namespace {

// The limits of the time acceleration factor and how long its message shows.
constexpr float InitsMinAcceleration = 1.0f / 128;
constexpr float InitsMaxAcceleration = 4.0f;
constexpr int32_t InitsAccelerationMessageMs = 1000;
// The typed cheat code slot that asks for faster (> 0) or slower (< 0) time.
constexpr int32_t InitsTimeCheatSlot = 5;

float InitsClampAcceleration(float factor) {
  if (factor < InitsMinAcceleration) return InitsMinAcceleration;
  if (factor > InitsMaxAcceleration) return InitsMaxAcceleration;
  return factor;
}

// The action of the name, looked up once per name.
int32_t InitsTimeIncAction() {
  static const int32_t action = FindUserAction("TimeInc");
  return action;
}
int32_t InitsTimeDecAction() {
  static const int32_t action = FindUserAction("TimeDec");
  return action;
}

// A variable space of its own under the global one while it lives.
class InitsVarScope {
public:
  explicit InitsVarScope(GameState &state) : _state(state), _vars(nullptr, false) { _state.BeginContext(&_vars); }
  ~InitsVarScope() { _state.EndContext(); }
  InitsVarScope(const InitsVarScope &) = delete;
  InitsVarScope &operator=(const InitsVarScope &) = delete;

private:
  GameState &_state;
  GameVarSpace _vars;
};

// Resets a flag when the scope ends.
class InitsFlagScope {
public:
  explicit InitsFlagScope(bool &flag) : _flag(flag) { _flag = true; }
  ~InitsFlagScope() { _flag = false; }
  InitsFlagScope(const InitsFlagScope &) = delete;
  InitsFlagScope &operator=(const InitsFlagScope &) = delete;

private:
  bool &_flag;
};

} // namespace

int32_t VehicleInitMessage::GetNMType(int32_t) const { return NMTVehicleInit; }

int32_t VehicleInitMessage::TransferMsg(NetworkMessageContext &context) {
  if (!NetworkTransferData<NetworkMessageVehicleInit>(context, WeaponCargoMessageSource::File,
                                                      WeaponCargoMessageSource::Line,
                                                      WeaponCargoMessageSource::VehicleInit))
    return TMBadMessage;
  TMError e = TMOK;
  if (context.IsSending()) {
    e = context.TransferSoftRef("vehicle", _vehicle);
  } else {
    // Only an entity of the receiver's objects is a vehicle with an init
    // statement; anything else reads as none.
    SoftLink<EntityAI> received;
    e = context.TransferSoftRef("vehicle", received);
    if (e == TMOK) _vehicle = SoftLink<Object>(received.GetLink());
  }
  if (TransferFailed(e)) return e;
  return TransferItemCode(context, "init", _init);
}

void NetworkManager::VehicleInit(VehicleInitMessage &message) { SendMsg(&message); }

// ---- init statements ----

void World::SetVehicleInit(Object *vehicle, const RString &statement) {
  _vehicleInits.Add(VehicleInitMessage(vehicle, statement));
}

void World::ClearVehicleInit(Object *vehicle) {
  for (int i = 0; i < _vehicleInits.Size();) {
    if (_vehicleInits[i].GetVehicle() == vehicle) _vehicleInits.Delete(i);
    else ++i;
  }
}

void World::ProcessInitCommands() {
  // A statement may ask for the processing again: the walk under way runs
  // what it added, so the nested call has nothing to do.
  if (_processingInits) return;
  InitsFlagScope processing(_processingInits);
  GameState &state = GlobalGameState();
  {
    InitsVarScope scope(state);
    // By index with the size read anew: a statement may add or clear
    // statements while the walk runs.
    for (int i = 0; i < _vehicleInits.Size(); ++i) {
      Ref<Object> vehicle = _vehicleInits[i].GetVehicle();
      if (!vehicle) continue;
      const RString statement = _vehicleInits[i].GetInit();
      state.VarSetLocal("this", ObjectScriptValue(vehicle.GetRef()), false, true);
      state.Execute(statement.Data() ? statement.Data() : "", nullptr, _missionNamespace);
    }
  }
  for (int i = 0; i < _vehicleInits.Size(); ++i)
    if (EntityAI *vehicle = CastToEntityAI(_vehicleInits[i].GetVehicle())) vehicle->UpdateAfterInit();
  if (_mode == 0) {
    NetworkManager &network = NetworkManager::GetInstance();
    for (int i = 0; i < _vehicleInits.Size(); ++i)
      if (_vehicleInits[i].GetVehicle()) network.VehicleInit(_vehicleInits[i]);
  }
  _vehicleInits.Clear();
}

// ---- switchable units and script-made locations ----

namespace {
// Appends the entry unless it is null or listed: its index, else -1.
template <class List, class T> int WorldListAddUnique(List &list, T *entry) {
  if (!entry) return -1;
  for (int i = 0; i < list.Size(); ++i)
    if (list[i].GetRef() == entry) return -1;
  return list.Add(typename std::remove_cvref_t<decltype(list[0])>(entry));
}
// Removes the entry, closing the gap: whether it was listed.
template <class List, class T> bool WorldListRemove(List &list, const T *entry) {
  if (!entry) return false;
  for (int i = 0; i < list.Size(); ++i)
    if (list[i].GetRef() == entry) {
      list.Delete(i);
      return true;
    }
  return false;
}
} // namespace

int World::AddSwitchableUnit(AIBrain *unit) { return WorldListAddUnique(_switchableUnits, unit); }

bool World::RemoveSwitchableUnit(AIBrain *unit) { return WorldListRemove(_switchableUnits, unit); }

int World::AddLocation(DynamicLocation *location) { return WorldListAddUnique(_locations, location); }

bool World::RemoveLocation(const Location *location) { return WorldListRemove(_locations, location); }

void World::NumberLocations() {
  for (int i = 0; i < _locations.Size(); ++i) _locations[i]->_id = -(i + 1);
}

// ---- time acceleration ----

void World::SimulateCheats(float deltaT) {
  PROFILE_SCOPE(wChts, "*");
  if (_viewerWorld) return;
  if (_mode == 0) {
    _acceleratedTime = 1.0f;
    return;
  }
  if (GetCameraEffect()) return;
  Input &input = GInput();
  const int32_t typed = input.TakeTypedCheat(InitsTimeCheatSlot);
  // Both keys are read every frame, so each press is taken once.
  const bool faster = input.GetActionToDo(InitsTimeIncAction()) || typed > 0;
  const bool slower = input.GetActionToDo(InitsTimeDecAction()) || typed < 0;
  auto change = [this](float factor) {
    _acceleratedTime = InitsClampAcceleration(_acceleratedTime * factor);
    // The text comes from a string table: only a text with one floating
    // conversion is a format, any other is shown as it stands.
    const RString format = LocalizeStringByName("STR_TIME_ACC_FORMAT");
    const char *text = format.Data() ? format.Data() : "";
    char message[512];
    if (IsOneFloatFormat(text)) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
      std::snprintf(message, sizeof message, text, double(_acceleratedTime));
#pragma GCC diagnostic pop
    } else {
      std::snprintf(message, sizeof message, "%s", text);
    }
    if (Engine *engine = _engine ? _engine : GEngine) engine->ShowMessageText(InitsAccelerationMessageMs, message);
  };
  if (faster) change(2.0f);
  if (slower) change(0.5f);
}
