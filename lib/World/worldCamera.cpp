// The world's camera: its type with the transition between two types, the
// object whose interior the camera shows, and the switch to another object.
#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/Ui/inputDevices.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace {

// A camera switch further than this (squared, m^2) rebuilds the caches.
constexpr float CacheJumpDistance2 = 160000.0f;
// After a switch both distribution stamps lie this far (ms) in the past.
constexpr int32_t RedistributeAge = 60000;

// The crew of an AI entity in walk order: driver, the turret seats
// (gunner, commander); a person holds only its own brain there.
template <class F> AIBrain *FindCrewBrain(const EntityAI &entity, F &&accept) {
  for (AIBrain *brain : {entity.DriverBrain(), entity.GunnerBrain(), entity.CommanderUnit()})
    if (brain && accept(*brain)) return brain;
  return nullptr;
}

} // namespace

bool GForceCommandingMode = false;

bool World::IsCameraInCargo() const {
  if (GForceCommandingMode) return true;
  const AIBrain *brain = GetControllingBrain(_cameraOn.GetRef());
  return brain && brain->IsInCargo();
}

AIBrain *World::GetControllingBrain(Object *object) const {
  const auto *entity = dynamic_cast<const EntityAI *>(object);
  if (!entity) return nullptr;
  AIBrain *brain = nullptr;
  if (Object *player = GetPlayerOn()) {
    brain = FindCrewBrain(*entity, [player](const AIBrain &crew) { return crew.GetRemoteControlled() == player; });
    // A remotely controlled crew member controls the object whatever
    // became of its person.
    if (brain) return brain;
    const auto *playerEntity = dynamic_cast<const EntityAI *>(player);
    AIBrain *own = playerEntity ? playerEntity->CommanderUnit() : nullptr;
    brain = own && own->GetVehicle() == object ? own : entity->CommanderUnit();
  } else {
    brain = entity->CommanderUnit();
  }
  return brain && brain->GetPerson() ? brain : nullptr;
}

void World::SetCameraType(int type) {
  _camTypeMain = _camTypeNew = _camTypeOld = type;
  _camTypeTransition = 1.0f;
  _camTypeFade = 1.0f;
}

void World::LeaveGroupCamera() {
  if (_camTypeMain != CamGroup || _showMap) return;
  SetCameraType(_cameraExternal ? CamExternal : CamInternal);
}

int World::GetEffectiveCameraType() const {
  if (_camTypeTransition <= 0) return _camTypeOld;
  if (_camTypeTransition >= 1) return _camTypeNew;
  if (_camTypeOld == CamInternal || _camTypeNew == CamInternal) return CamInternal;
  if (_camTypeOld == CamGunner || _camTypeNew == CamGunner) return CamGunner;
  return _camTypeTransition > 0.5f ? _camTypeNew : _camTypeOld;
}

Object *World::GetCameraInsideObject() const {
  if (_cameraEffect) return _cameraEffect->IsInside() ? _cameraEffect->GetObject() : nullptr;
  if (!_cameraOn) return nullptr;
  int type;
  if (_camTypeTransition <= 0.2f) type = _camTypeOld;
  else if (_camTypeTransition >= 0.8f) type = _camTypeNew;
  else type = _camTypeNew == CamGunner ? _camTypeOld : _camTypeNew;
  return type == CamInternal || type == CamGunner ? _cameraOn.GetRef() : nullptr;
}

void World::SwitchCameraTo(Object *object, int type, bool reset) {
  const bool changed = object != _cameraOn.GetRef();
  float dist2 = 1e10f;
  if (object && _cameraOn) dist2 = (object->GetPosition() - _cameraOn->GetPosition()).SquareSize();
  // A seat that forces the optics turns the internal view into the gunner's;
  // only a brain's person has a seat (a building or an empty car has none).
  if (const auto *entity = dynamic_cast<const EntityAI *>(object); entity && type == CamInternal) {
    const AIBrain *brain = GetControllingBrain(object);
    const Object *person = brain ? brain->GetPerson() : nullptr;
    if (person && entity->ForceOptics(person, type)) type = CamGunner;
  }
  if (changed || type != _camTypeMain) {
    _cameraOn = object;
    SetCameraType(type);
    _cameraExternal = _camTypeMain != CamInternal;
    UpdatePlayerRadioChannels();
    auto *full = dynamic_cast<EntityAIFull *>(object);
    auto *ui = dynamic_cast<InGameUI *>(_inGameUI.GetRef());
    if (changed && full && ui) {
      ui->OnCameraChanged(full);
      GJoysticks().ApplyEffect(0, 0, 0);
      GGamePad().ResetEffects();
    }
    LogDebugLine("Camera switched to %s", object ? object->GetDebugName().Data() : "NULL");
    if (reset) OnCameraCut();
  }
  _nearImportanceDistributionTime = Glob().time - RedistributeAge;
  _farImportanceDistributionTime = Glob().time - RedistributeAge;
  if (object && changed && dist2 > CacheJumpDistance2 && GLandscape) GLandscape->RecreateCaches(object->GetPosition());
}

bool IsRealPlayerDead() {
  if (!GWorld) return true;
  const auto *person = dynamic_cast<const EntityAI *>(GWorld->GetRealPlayer());
  const AIBrain *brain = person ? person->GetBrain() : nullptr;
  return !brain || brain->GetLifeState() == LifeDead;
}

void World::CycleCameraObject(int direction) {
  if (direction == 0) return;
  Object *current = _cameraOn.GetRef();
  const int32_t currentId = current ? current->GetObjectIdRaw().Encode() : 0;
  // The nearest after and before the camera object, the first and the last,
  // by object id.
  Object *after = nullptr, *before = nullptr, *first = nullptr, *last = nullptr;
  auto id = [](const Object *o) { return o->GetObjectIdRaw().Encode(); };
  _vehicles.ForEach([&](Object *object) {
    if (object == current || object->IsHiddenForDrawing() || object->IsDestroyed()) return;
    const auto *entity = dynamic_cast<const EntityAI *>(object);
    if (!entity || !entity->IsSelectable() || !entity->CommanderUnit()) return;
    const int32_t i = id(object);
    if (!first || i < id(first)) first = object;
    if (!last || i > id(last)) last = object;
    if (current && i > currentId && (!after || i < id(after))) after = object;
    if (current && i < currentId && (!before || i > id(before))) before = object;
  });
  Object *next = direction > 0 ? (after ? after : first) : (before ? before : last);
  if (next) SetCameraOnObject(next);
}

void World::OnPersonInside(Object *person) {
  ++_personsInside;
  _lastPersonInside = SoftLink<Object>(person);
}

void World::CameraAfterGetIn(Object *person, Object *vehicle) {
  if (person && _cameraOn.GetRef() == person) SwitchCameraTo(vehicle, GetCameraType(), false);
}

void World::CameraAfterDriverOut(Object *vehicle, Object *driver) {
  if (vehicle && driver && _cameraOn.GetRef() == vehicle && GetRealPlayer() == driver)
    SwitchCameraTo(driver, GetCameraType(), false);
}
