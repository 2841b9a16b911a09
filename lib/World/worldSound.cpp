// What reaches the player's ears: the frame's sound step (the listener at
// the camera, the entities' sounds, the environment sounds of the place, the
// supersonic cracks of fast shots passing the camera), the damping of
// positional sounds by the closed vehicles of the source and of the listener
// and by the listening unit's sight of the source near the camera, and the
// radio channels the player listens to.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "El/Common/perfLog.hpp"
#include "El/Math/fastScalar.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Scene/camera.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/World/ambientLife.hpp"
#include "lib/World/soundScene.hpp"
#include "lib/World/world.hpp"

namespace {

// Sounds from sources closer to the camera than this (squared) are damped
// by what the listening unit sees of them.
constexpr float SoundSightDistance2 = 100.0f;
// The least share of a factor that the sight leaves.
constexpr float SoundSightFloor = 0.02f;

// The vehicle the person of the object rides; null on foot or for an object
// that is no person.
Object *SoundVehicleOf(const Object *object) {
  const Person *person = CastToPerson(object);
  const AIBrain *brain = person ? person->GetBrain() : nullptr;
  return brain ? brain->GetInVehicle() : nullptr;
}

// The object's vehicle when that vehicle holds the object's person inside a
// closed position; null otherwise.
Object *SoundClosedVehicleOf(const Object *object) {
  Object *vehicle = SoundVehicleOf(object);
  const auto *transport = dynamic_cast<const Transport *>(vehicle);
  return transport && transport->IsPersonInside(object) ? vehicle : nullptr;
}

// The hull's damping of a sound for the listener's person (the vehicle's
// own rule decides by whether that person is inside it).
void SoundAttenuate(const Object *enclosure, const Person *listener, float &obstruction, float &occlusion,
                    int mode) {
  if (const auto *transport = dynamic_cast<const Transport *>(enclosure))
    transport->AdjustSoundForListener(listener, occlusion, obstruction, mode);
}

// Moves the listener link to the wanted channel (null: none). A channel
// left is made not audible; the linked channel is made audible on every
// call. A link whose channel was destroyed reads null and counts as none.
void LinkListenedChannel(LLink<RadioChannel> &link, RadioChannel *wanted) {
  RadioChannel *linked = link.GetLink();
  if (wanted) {
    if (wanted != linked) {
      if (linked) linked->SetAudible(false);
      link = wanted;
    }
    wanted->SetAudible(true);
  } else if (linked) {
    linked->SetAudible(false);
    link = nullptr;
  }
}

// The squared speed from which an entity is supersonic (330 m/s).
constexpr float SupersonicSpeed2 = 108900.0f;
// The crack: full near share within 5 m of the path, all far beyond 50 m,
// the base volume 8 within 5 m, falling with the distance beyond.
constexpr float CrackNearDistance = 5.0f, CrackFarDistance = 50.0f, CrackVolume = 8.0f;
// A velocity steeper than this (its unit vector's height) takes a
// horizontal up axis for its frame.
constexpr float SteepVelocity = 0.7f;
// Random environment sounds: 20 m from the listener, 5 m above the ground,
// only for places louder than 0.05.
constexpr float EnvRandomDistance = 20.0f, EnvRandomHeight = 5.0f, EnvRandomMinVolume = 0.05f;
constexpr float TwoPi = 6.2831855f;

bool SoundPlaying(const AbstractWave *wave) { return wave && !wave->IsTerminated() && !wave->IsFinished(); }

// The camera lies ahead of the entity in its own frame.
bool CameraAhead(const Object &entity, const Vector3P &camera) {
  return (camera - entity.Position()).DotProduct(entity.Transform().Direction()) > 0.0f;
}

// The frame of a path along the velocity: forward along it, up the world's
// up unless the path is steep, then a horizontal axis.
Matrix3P PathFrame(const Vector3P &velocity) {
  const Vector3P direction = velocity.Normalized();
  Matrix3P frame;
  frame.SetDirectionAndUp(direction, std::fabs(direction.Y()) > SteepVelocity ? VForward : VUp);
  return frame;
}

void EntitySounds(const EntityListView &list, Entity *cameraEntity, float deltaT) {
  // An entity's sounds may make an entity that joins the list: the size is
  // read again every time.
  for (int i = 0; i < list.Size(); ++i)
    if (Entity *entity = AsEntity(list[i].GetRef())) entity->Sound(entity == cameraEntity, deltaT);
}

} // namespace

// ---- the sound step ----

void World::SimulateSound(float deltaT, float realDeltaT, Entity *cameraEntity, bool simulate) {
  PROFILE_SCOPE(sound, "*");
  if (simulate) SimulateWorldSounds(cameraEntity, deltaT);
  if (GSoundScene) GSoundScene->AdvanceAll(realDeltaT, !simulate, false);
  NetworkManager::GetInstance().SimulateVoice(deltaT, !simulate);
  if (GSoundSystem) GSoundSystem->Commit();
}

void World::SimulateWorldSounds(Entity *cameraEntity, float deltaT) {
  PROFILE_SCOPE(wPSnd, "sound");
  if (!GSoundSystem) return;
  // 1. The listener at the scene camera.
  Vector3P position = GScene ? GScene->GetCameraPosition() : VZero;
  Vector3P velocity = VZero, direction = VForward, up = VUp;
  if (const Camera *camera = GScene ? GScene->GetCamera() : nullptr) {
    velocity = camera->Speed();
    direction = camera->Transform().Direction();
    up = camera->Transform().DirectionUp();
  }
  GSoundSystem->SetListener(position, velocity, direction, up);

  // 2. Every listed entity's sounds.
  EntitySounds(_vehicles, cameraEntity, deltaT);
  EntitySounds(_animals, cameraEntity, deltaT);
  EntitySounds(_slowVehicles, cameraEntity, deltaT);
  EntitySounds(_verySlowVehicles, cameraEntity, deltaT);
  EntitySounds(_fastVehicles, cameraEntity, deltaT);

  // 3. The environment sounds of the place.
  if (_envSoundManager) {
    PROFILE_SCOPE(snEnv, "sound");
    const float ground = GLandscape ? GLandscape->SurfaceY(position.X(), position.Z()) : 0.0f;
    // Clamped for the beds and the random sounds alike: high above the
    // ground both are silent, never of a negative volume.
    const float heightFactor = EnvSoundHeightFactor(position.Y() - ground);
    float obstruction = 1.0f, occlusion = 1.0f;
    GetSoundObstruction(nullptr, false, obstruction, occlusion);
    int count = _envSoundManager->UpdateVariables(position);
    for (int i = 0; i < count; ++i) {
      float volume = 0.0f;
      const EnvSoundEntry &entry = _envSoundManager->EvaluateVolume(i, volume);
      if (GSoundScene) GSoundScene->SetAmbientSound(i, entry._sound, heightFactor * volume, obstruction, occlusion);
      SoundPars pars;
      if (volume > EnvRandomMinVolume && _envSoundManager->GetRandomSound(i, pars)) {
        const float a = TwoPi * GetAmbientRandom().NextFloat();
        const Vector3P at(position.X() + EnvRandomDistance * std::sin(a), ground + EnvRandomHeight,
                          position.Z() + EnvRandomDistance * std::cos(a));
        if (GSoundScene)
          GSoundScene->SetAmbientSoundPositional(i, pars, at, heightFactor * pars.vol, obstruction, occlusion);
      }
    }
    if (!_envSound.name.IsEmpty()) {
      if (GSoundScene) GSoundScene->SetAmbientSound(count, _envSound, heightFactor, obstruction, occlusion);
      ++count;
    }
    if (GSoundScene) GSoundScene->TrimAmbientSounds(count);
  }

  // 4. and 5. The cracks of fast shots and the fly-by sounds.
  SimulateSupersonicCracks();
  SimulateFlyBySounds();
}

// ---- supersonic cracks ----

void World::AddSupersonicObject(Entity *entity) {
  if (!entity || !(entity->GetSpeed().SquareSize() >= SupersonicSpeed2)) return;
  if (!CameraAhead(*entity, GScene ? GScene->GetCameraPosition() : VZero)) return;
  // Offered again as it moves, an entity keeps its one record: a second
  // would crack twice.
  if (IsSupersonicObject(entity)) return;
  SupersonicRecord record;
  record._entity = SoftLink<Object>(entity);
  _supersonicObjects.Add(std::move(record));
}

bool World::IsSupersonicObject(const Object *entity) const {
  for (int i = 0; i < _supersonicObjects.Size(); ++i)
    if (entity && _supersonicObjects[i]._entity.GetLink() == entity) return true;
  return false;
}

void World::RebuildSupersonicObjects() {
  _supersonicObjects.Clear();
  for (int i = 0; i < _fastVehicles.Size(); ++i)
    if (Entity *entity = AsEntity(_fastVehicles[i].GetRef())) AddSupersonicObject(entity);
}

void World::SimulateSupersonicCracks() {
  const Vector3P camera = GScene ? GScene->GetCameraPosition() : VZero;
  SupersonicRecord *records = _supersonicObjects.Data();
  const int count = _supersonicObjects.Size();
  int kept = 0;
  for (int i = 0; i < count; ++i) {
    SupersonicRecord &record = records[i];
    bool keep;
    if (record._nearSound || record._farSound) {
      keep = SoundPlaying(record._nearSound.GetRef()) || SoundPlaying(record._farSound.GetRef());
    } else {
      Object *object = record._entity.GetLink();
      const Entity *entity = AsEntity(object);
      if (!entity || entity->IsDeleted() || !(entity->GetSpeed().SquareSize() >= SupersonicSpeed2)) {
        keep = false;
      } else {
        const Vector3P velocity = entity->GetSpeed();
        const Vector3P toCamera = camera - entity->Position();
        const Matrix3P path = PathFrame(velocity);
        keep = true;
        if (!(toCamera.DotProduct(path.Direction()) > 0.0f)) {
          // Passed: the distance of the camera from the path.
          const Vector3P across = toCamera - path.Direction() * toCamera.DotProduct(path.Direction());
          const float m = across.Size();
          const float o = CrackVolume * std::min(1.0f, CrackNearDistance / m);
          const float near = InterpolateClamped(m, CrackNearDistance, CrackFarDistance, 1.0f, 0.0f);
          const EntityType *type = entity->GetType();
          if (type && GSoundScene) {
            const SoundPars &nearPars = type->GetSupersonicCrackNear();
            const SoundPars &farPars = type->GetSupersonicCrackFar();
            const float nearVolume = nearPars.vol * near * o, farVolume = farPars.vol * (1.0f - near) * o;
            if (nearVolume > 0.0f && !nearPars.name.IsEmpty())
              record._nearSound = GSoundScene->OpenAndPlayOnce2D(nearPars.name.Data(), nearVolume, nearPars.freq, true);
            if (farVolume > 0.0f && !farPars.name.IsEmpty())
              record._farSound = GSoundScene->OpenAndPlayOnce2D(farPars.name.Data(), farVolume, farPars.freq, true);
          }
          keep = record._nearSound || record._farSound;
        }
      }
    }
    if (!keep) continue;
    if (kept != i) records[kept] = std::move(record);
    ++kept;
  }
  _supersonicObjects.Resize(kept);
}

void World::OnCameraCut() {
  _apertureReset = true;
  if (GEngine) GEngine->OnCameraCut();
  RebuildSupersonicObjects();
  ClearFlyBys();
}

void World::GetSoundObstruction(Object *source, bool inside, float &obstruction, float &occlusion) const {
  obstruction = 1.0f;
  occlusion = 1.0f;

  // 1. The listener: the camera's object, or the person of the unit that
  // controls it while the camera is internal or the gunner's; none while a
  // camera effect runs.
  Object *cameraOn = _cameraOn.GetRef();
  EntityAI *listener = CastToEntityAI(cameraOn);
  const AIBrain *controlling = GetControllingBrain(cameraOn);
  const int cameraType = GetCameraTypeBlended();
  if (controlling && (cameraType == CamInternal || cameraType == CamGunner))
    listener = CastToEntityAI(controlling->GetPerson());
  if (_cameraEffect) listener = nullptr;

  // 2. and 3. The enclosures of the source and of the listener.
  Object *sourceEnclosure = nullptr;
  if (source) {
    if (SoundVehicleOf(source))
      sourceEnclosure = SoundClosedVehicleOf(source);
    else if (inside)
      sourceEnclosure = source;
  }
  Object *listenerEnclosure = listener ? SoundClosedVehicleOf(listener) : nullptr;

  // 4. A sound crossing a hull is damped by it: the source's hull as a sound
  // made inside it (its mode 1: damped for a listener outside), the
  // listener's hull as a sound from elsewhere (0), its own sound made inside
  // (1: not damped for the listener inside) or its own exterior sound (2).
  if (sourceEnclosure != listenerEnclosure) {
    const Person *listenerPerson = CastToPerson(listener);
    if (sourceEnclosure && (source != sourceEnclosure || inside))
      SoundAttenuate(sourceEnclosure, listenerPerson, obstruction, occlusion, 1);
    if (listenerEnclosure) {
      const int mode = listenerEnclosure == source ? (inside ? 1 : 2) : 0;
      SoundAttenuate(listenerEnclosure, listenerPerson, obstruction, occlusion, mode);
    }
  }

  // 5. Near the camera the listening unit hears what it sees.
  if (!source || source == cameraOn || !cameraOn || !listener) return;
  const Vector3P cameraPosition = GScene ? GScene->GetCameraPosition() : VZero;
  if (!(cameraOn->Position().Distance2(cameraPosition) < SoundSightDistance2)) return;
  const EntityAI *cameraEntity = CastToEntityAI(cameraOn);
  AIBrain *commander = cameraEntity ? cameraEntity->CommanderUnit() : nullptr;
  if (!commander || commander->GetLifeState() == LifeDead) return;
  const float v = const_cast<World *>(this)->GetVisibility(commander, sourceEnclosure ? sourceEnclosure : source,
                                                            FLT_MAX);
  obstruction *= std::max(v, SoundSightFloor);
  occlusion *= std::max(1.0f - (1.0f - v) * 0.5f, SoundSightFloor);
}

bool World::HasRadio(const AIBrain *brain) const {
  if (!brain) return false;
  const auto *vehicle = CastToEntityAI(brain->GetInVehicle());
  const EntityAIType *type = vehicle ? vehicle->GetAIType() : nullptr;
  if (type && type->EnableRadio() && !brain->UnitStateQuery()) return true;
  const Person *person = CastToPerson(brain->GetPerson());
  return person && person->HasItemOfKind(WSItemRadio);
}

void World::UpdatePlayerRadioChannels() {
  // 1. The unit that controls the camera's object listens while it has a
  // radio.
  AIBrain *brain = GetControllingBrain(_cameraOn.GetRef());
  const bool listening = brain && HasRadio(brain);

  // 2. The global channel follows the enabled value; outside the network
  // game the real player must live.
  bool enabled = _enableRadio;
  if (_mode != 0) {
    const EntityAI *real = CastToEntityAI(GetRealPlayer());
    const AIBrain *realBrain = real ? real->GetBrain() : nullptr;
    enabled = enabled && realBrain && realBrain->IsAlive();
  }
  if (_radio) _radio->SetAudible(enabled);

  // 3. The channels the unit hears.
  RadioChannel *side = nullptr, *command = nullptr, *group = nullptr, *vehicle = nullptr;
  if (listening && enabled) {
    AIGroup *unitGroup = brain->GetGroup();
    AICenter *center = unitGroup ? unitGroup->GetCenter() : nullptr;
    constexpr int IntroMode = 2;
    if (center) {
      side = center->GetSideRadio();
      if (brain->IsGroupLeader()) command = center->GetCommandRadio();
    }
    if (unitGroup && _mode != IntroMode) group = unitGroup->GetRadio();
    if (const auto *transport = dynamic_cast<const Transport *>(brain->GetInVehicle()); transport && _mode != IntroMode)
      vehicle = transport->GetRadio();
  }

  // 4. The links follow, in the order side, command, group, vehicle.
  LinkListenedChannel(_sideChannelListener, side);
  LinkListenedChannel(_commandChannelListener, command);
  LinkListenedChannel(_groupChannelListener, group);
  LinkListenedChannel(_vehicleChannelListener, vehicle);
}
