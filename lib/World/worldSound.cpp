// What reaches the player's ears: the damping of positional sounds by the
// closed vehicles of the source and of the listener and by the listening
// unit's sight of the source near the camera, and the radio channels the
// player listens to.
#include <algorithm>
#include <cfloat>

#include "lib/AI/aiBrain.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/Vehicles/transport.hpp"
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

void SoundAttenuate(const Object *enclosure, float &obstruction, float &occlusion, int mode) {
  if (const auto *transport = dynamic_cast<const Transport *>(enclosure))
    transport->AdjustSoundForListener(obstruction, occlusion, mode);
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

} // namespace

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

  // 4. A sound crossing a hull is damped by it.
  if (sourceEnclosure != listenerEnclosure) {
    if (sourceEnclosure && (source != sourceEnclosure || inside))
      SoundAttenuate(sourceEnclosure, obstruction, occlusion, 0);
    if (listenerEnclosure) {
      const int mode = listenerEnclosure == source ? (inside ? 1 : 2) : 0;
      SoundAttenuate(listenerEnclosure, obstruction, occlusion, mode);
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
