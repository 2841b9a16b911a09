// The crewed vehicle's own sounds: the type's sound sets, whose volume and
// pitch follow expressions over the vehicle's sound controllers, its sound
// events, the engine start and stop sound with its inside and outside
// variants, the damage alarm, the crew's get-in and get-out sound and the
// crash sounds; then the turrets', the crew's and the weapons' sounds.
#include "lib/Vehicles/transportSounds.hpp"

#include <cstdint>

#include "El/Common/perfLog.hpp"
#include "El/Math/random.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Entities/soundProbab.hpp"
#include "lib/Vehicles/submixGroups.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/transportType.hpp"
#include "lib/Vehicles/turret.hpp"
#include "lib/Vehicles/turretFunctors.hpp"
#include "lib/Vehicles/turretType.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/soundScene.hpp"
#include "lib/World/world.hpp"

namespace {

// Below these an entry's frequency or volume counts as silent.
constexpr float SoundAudibleLimit = 0.001f;
// The model-space forward acceleration in units of g (9.80665 m/s2).
constexpr float GMeterFactor = 0.10197215f;
// The start or stop sound is not played by a vehicle whose engine took
// this much damage, an airplane excepted.
constexpr float EngineDestroyedDamage = 0.9f;
// The listener counts as inside below this camera position.
constexpr float InsideCamPos = 0.5f;
constexpr const char *EngineHitPoint = "HitEngine";

// The wave is stopped before the reference is dropped because another holder may keep it alive,
// and dropping this reference alone would then leave it audible. A null reference is accepted.
void StopAndRelease(Ref<AbstractWave> &wave) {
  if (wave) wave->Stop();
  wave.Free();
}

// The type's sound position is in model space, so it goes through the vehicle's current transform.
// The result is valid for one step of a moving vehicle.
Vector3P SoundPosition(const Transport &vehicle) {
  return vehicle.GetTransform().FastTransform(vehicle.GetSoundPosition());
}

// Internal (0) or gunner (1) view.
bool InternalView(int type) { return type == World::CamInternal || type == World::CamGunner; }

// The type derives from the world's base type "Plane".
bool DerivesFromPlane(const EntityType &type) {
  // Without a world there is no base type to compare with, so the answer is false and no vehicle
  // gets the airplane exception.
  const EntityAIType *plane = GWorld ? GWorld->GetTypeRef(World::TypePlane) : nullptr;
  return plane && type.IsKindOf(plane);
}

// The index of the hit point of the name without the lookup's report; -1
// for none.
int QuietHitPoint(const EntityType &type, const char *name) {
  // The comparison ignores case and the first match wins. A hit point whose name has no data is
  // compared as an empty string, since stricmp must not be given null.
  const AutoArray<HitPoint> &points = type.GetHitPoints();
  for (int i = 0; i < points.Size(); ++i)
    if (stricmp(points[i].name.Data() ? points[i].name.Data() : "", name) == 0) return i;
  return -1;
}

} // namespace

// ---- the holders of the sound sets and events ----

AbstractSoundsHolder::AbstractSoundsHolder(Transport *vehicle, int slots) : _vehicle(vehicle) {
  // Without a sound system the voice stays null, and every later use of it tests for that. A
  // negative slot count gives a holder with no slots.
  if (GSoundSystem) {
    const float *p = VoiceParameters;
    _voice = GSoundSystem->CreateSubmixVoice(p[0], p[1], p[2], p[3], p[4], p[5]);
  }
  _waves.Resize(slots > 0 ? slots : 0);
}

AbstractSoundsHolder::~AbstractSoundsHolder() { CleanUp(); }

void AbstractSoundsHolder::ReleaseSlot(int slot) {
  Ref<AbstractWave> &wave = _waves[slot];
  if (!wave) return;
  // The submix lets go of the wave while this slot's reference still holds it; the reference goes
  // only afterwards.
  if (_voice) _voice->RemoveWave(wave.GetRef());
  StopAndRelease(wave);
}

// The slots are released while the voice still exists, because ReleaseSlot takes each wave out of
// it. A second call finds no slots and no voice and does nothing, so the destructor may follow an
// explicit call. With the vehicle cleared, a later Update returns at once.
void AbstractSoundsHolder::CleanUp() {
  for (int i = 0; i < _waves.Size(); ++i) ReleaseSlot(i);
  _waves.Clear();
  _voice.Free();
  _vehicle = nullptr;
}

void AbstractSoundsHolder::FinishMix(const Mix &mix, const SoundStepContext &step) {
  // With nothing counted the averages below would divide by zero. The voice then keeps its
  // settings, and an event wave opened in this very step, which is not counted yet, gets its first
  // StepRate in the next one.
  if (mix.count == 0) return;
  if (_voice) {
    _voice->Reset();
    if (!step.inside && mix.cone) _voice->UpdateCone(mix.cone, step.position, _vehicle->GetTransform().Direction());
    // The volume is an average, not a sum: two waves at 0.4 and 0.8 set the voice to 0.6, before
    // the type's inside coefficient is applied for a listener inside.
    float volume = mix.volume;
    if (step.inside && _vehicle->Type()) volume *= _vehicle->Type()->GetInsideSoundCoef();
    const float count = float(mix.count);
    _voice->Set(!step.inside, step.position, step.speed, mix.loudness / count, volume / count);
  }
  for (const Ref<AbstractWave> &wave : _waves)
    if (wave) wave->StepRate(step.deltaT);
}

void SoundsHolder::Update(const SubmixGroup &group, const float *controllers, const SoundStepContext &step) {
  PROFILE_SCOPE(sndUS, "sound");
  if (!_vehicle) return;
  const Vector3P &position = step.position;
  const Vector3P &speed = step.speed;
  const bool inside = step.inside;

  // A group of another size (a reloaded type) is walked below both counts;
  // the slots past its entries belong to no entry any more.
  const int count = group.sounds.Size() < _waves.Size() ? group.sounds.Size() : _waves.Size();
  // Without this, the waves of entries that a smaller group no longer has would play on, since the
  // loop below never reaches their slots.
  for (int i = count; i < _waves.Size(); ++i) ReleaseSlot(i);
  Mix mix;
  {
    PROFILE_SCOPE(usFor, "sound");
    for (int i = 0; i < count; ++i) {
      const SoundParsEx &entry = *group.sounds[i];
      // The first entry with a cone supplies it for the whole group, even when that entry itself
      // is silent in this step, because the voice takes only one cone.
      if (entry.hasCone && !mix.cone) mix.cone = entry.cone;
      float frequency = 1;
      const float volume =
          _vehicle->GetSoundValues(frequency, entry, controllers, Transport::SoundControllerCount);
      const SoundPars &pars = entry.pars;
      // Both values must exceed the limit, so a frequency of 1 with a volume of 0.0005 is silent.
      // A NaN from an expression fails the comparison as well and counts as silent.
      bool plays = frequency > SoundAudibleLimit && volume > SoundAudibleLimit && !pars.name.IsEmpty() &&
                   GSoundScene;
      // The distance-dependent test is skipped for a listener inside. Outside it uses the product
      // of both volumes: an expression at 0.5 on an entry with volume 2 is tested at 1.
      if (plays && !inside) plays = GSoundScene->CanBeAudible(0, position, volume * pars.vol);
      if (!plays) {
        // An entry that falls silent gives its wave up rather than keeping it muted; a new one is
        // opened when the entry plays again.
        ReleaseSlot(i);
        continue;
      }
      Ref<AbstractWave> &wave = _waves[i];
      if (!wave) {
        // A sound that cannot be opened leaves the slot empty until the
        // next step.
        wave = GSoundScene->OpenPositional(pars.name.Data(), _vehicle, inside, position, speed, pars.vol, pars.freq,
                                           pars.distance);
        if (!wave) continue;
        if (_voice) _voice->AddWave(wave.GetRef());
      }
      // Existing and newly opened waves both pass here, so the expressions' values, the
      // obstruction and the position are renewed in each step, before the loudness is read for the
      // mix.
      wave->SetVolume(volume, frequency, false);
      wave->SetObstruction(step.obstruction, step.occlusion, step.deltaT);
      wave->SetPosition(position, speed, false);
      mix.loudness += wave->GetLoudness();
      mix.volume += volume;
      ++mix.count;
    }
  }
  FinishMix(mix, step);
}

SoundsEventHolder::SoundsEventHolder(Transport *vehicle, int slots) : AbstractSoundsHolder(vehicle, slots) {
  // The base constructor has already sized the slots, so there is one flag per slot with the same
  // index. All start false, so a trigger that is already high at the first update can start its
  // sound.
  _started.Resize(SlotCount());
  for (int i = 0; i < _started.Size(); ++i) _started[i] = false;
}

void SoundsEventHolder::Update(const SubmixEventGroup &group, const float *controllers,
                               const SoundStepContext &step) {
  if (!_vehicle) return;
  const Vector3P &position = step.position;
  const Vector3P &speed = step.speed;

  const int count = group.sounds.Size() < _waves.Size() ? group.sounds.Size() : _waves.Size();
  for (int i = count; i < _waves.Size(); ++i) ReleaseSlot(i);
  Mix mix;
  for (int i = 0; i < count; ++i) {
    const SoundEventPars &entry = *group.sounds[i];
    if (entry.hasCone && !mix.cone) mix.cone = entry.cone;
    const float trigger = _vehicle->GetSoundEventValue(entry, controllers, Transport::SoundControllerCount);
    const bool triggered = trigger > entry.limit;
    // Falling to the limit or below arms the entry again. With a limit of 0.5, the triggers 0.4,
    // 0.6, 0.7, 0.3, 0.8 start the sound at 0.6 and again at 0.8, provided the first wave has gone
    // by then.
    if (!triggered) _started[i] = false;
    const SoundPars &pars = entry.pars;
    Ref<AbstractWave> &wave = _waves[i];
    if (wave) {
      wave->SetPosition(position, speed, false);
      mix.loudness += wave->GetLoudness();
      mix.volume += pars.vol;
      ++mix.count;
      // A finished wave is still counted in this step's mix, and its slot is empty before
      // FinishMix steps the remaining waves. The entry can start again in the next step at the
      // earliest.
      if (wave->IsFinished()) ReleaseSlot(i);
    } else if (triggered && !_started[i] && !pars.name.IsEmpty() && GSoundScene &&
               GSoundScene->IsWithinDistance(position, pars.distance)) {
      // A start is tried only within the sound's distance. The flag stays false until a wave has
      // opened, so a vehicle that comes into range while its trigger is still high plays the event
      // then.
      wave = GSoundScene->OpenAndPlay(pars.name.Data(), _vehicle, step.inside, position, speed, pars.vol,
                                      pars.freq, pars.distance);
      if (!wave) continue;
      if (_voice) _voice->AddWave(wave.GetRef());
      wave->SetObstruction(step.obstruction, step.occlusion, step.deltaT);
      _started[i] = true;
    }
  }
  FinishMix(mix, step);
}

// ---- the engine start and stop sound ----

StartStopHolder::~StartStopHolder() { ReleaseWave(); }

void StartStopHolder::ReleaseWave() {
  // The callback is removed first so that stopping the wave cannot call back into this holder,
  // which may be in the middle of its destructor.
  if (_wave) _wave->ClearOnTerminate();
  StopAndRelease(_wave);
  _playing = false;
}

// Only a flag is set here; Update releases the wave later, so it is not freed inside its own
// callback. The end of a wave that has since been replaced fails the comparison and is ignored.
void StartStopHolder::OnWaveTerminated(AbstractWave *wave, RemoveLinks *holder) {
  auto *self = static_cast<StartStopHolder *>(holder);
  if (self->_wave.GetRef() == wave) self->_finished = true;
}

// Each early return comes before the old wave is touched, so a sound that is missing, inaudible or
// cannot be opened leaves the previous one playing.
void StartStopHolder::Play(Transport &vehicle, bool engineOff, bool inside, bool stateSwitch) {
  const TransportType *type = vehicle.Type();
  if (!type || !GSoundScene) return;
  const EntityAIType::SoundSlot slot =
      engineOff ? (inside ? EntityAIType::SoundEngineOffInt : EntityAIType::SoundEngineOffExt)
                : (inside ? EntityAIType::SoundEngineOnInt : EntityAIType::SoundEngineOnExt);
  const SoundPars &pars = type->GetSound(slot);
  // Writing the tests as a negated "greater than" also rejects a NaN frequency or volume.
  if (pars.name.IsEmpty() || !(pars.freq > SoundAudibleLimit) || !(pars.vol > SoundAudibleLimit)) return;
  if (!GSoundScene->CanBeAudible(0, vehicle.GetPosition(), pars.vol)) return;
  Ref<AbstractWave> wave = GSoundScene->OpenAndPlay(pars.name.Data(), &vehicle, inside, SoundPosition(vehicle),
                                                    vehicle.GetSpeed(), pars.vol, pars.freq, pars.distance);
  if (!wave) return;
  wave->SetOnTerminate(OnWaveTerminated, this);
  wave->SetVolume(inside ? pars.vol * type->GetInsideSoundCoef() : pars.vol, pars.freq, false);
  // The old wave's position must be read before ReleaseWave drops it. Stopping the engine 0.3 into
  // the start sound begins the stop sound at 0.7, so a short run-up gets a short run-down. Without
  // a wave the 1 turns into 0, and the sound plays from its beginning.
  const float previous = _wave ? _wave->GetPlayPosition() : 1.0f;
  wave->SetPlayPosition(stateSwitch ? 1.0f - previous : previous);
  ReleaseWave();
  _wave = wave;
  _finished = false;
  // This has to follow ReleaseWave, which clears the flag.
  _playing = true;
}

void StartStopHolder::Update(Transport &vehicle, float deltaT) {
  const TransportType *type = vehicle.Type();
  if (!type) return;
  const bool engineOff = vehicle.IsEngineOff();
  // The camera value is a blend during a view change, so the variant switches halfway through;
  // exactly 0.5 still counts as outside.
  const bool inside = vehicle.GetCamPos() < InsideCamPos;
  // Remembering the states without playing keeps a vehicle whose engine already runs from sounding
  // as if it had just been started.
  if (!_initialised) {
    _engineOff = engineOff;
    _inside = inside;
    _hitEngine = QuietHitPoint(*type, EngineHitPoint);
    _initialised = true;
    return;
  }
  // A hit point index of -1 skips the damage test, so a type without an engine hit point always
  // keeps its start and stop sound.
  if (_hitEngine >= 0 && vehicle.GetHitPartDamage(_hitEngine) >= EngineDestroyedDamage && !DerivesFromPlane(*type))
    return;
  if (engineOff != _engineOff) {
    Play(vehicle, engineOff, inside, true);
    // The state is stored even when Play could not open a sound, so a switch that was not heard is
    // not played late.
    _engineOff = engineOff;
  }
  if (inside != _inside) {
    // Moving in or out never starts a sound by itself; it only swaps the variant of one in
    // progress, at the same play position.
    if (_wave && _playing) Play(vehicle, _engineOff, inside, false);
    _inside = inside;
  }
  if (_wave && (_finished || _wave->IsFinished())) ReleaseWave();
}

// ---- the vehicle ----

float Transport::GetSoundValues(float &frequency, const SoundParsEx &entry, const float *controllers,
                                int count) const {
  // A failed frequency expression falls back to 1, but a failed volume expression to 0, so an
  // entry without a usable volume is silent.
  if (!entry.frequency.Evaluate(frequency, controllers, count)) frequency = 1.0f;
  float volume = 0.0f;
  if (!entry.volume.Evaluate(volume, controllers, count)) volume = 0.0f;
  return volume;
}

float Transport::GetSoundEventValue(const SoundEventPars &entry, const float *controllers, int count) const {
  float value = 0.0f;
  if (!entry.expression.Evaluate(value, controllers, count)) value = 0.0f;
  return value;
}

float Transport::GetSurfaceSoundWeight(int index) const { return _surface ? _surface->GetGroundWeight(index) : 0.0f; }

// The result runs from 0 (inside) to 1 (outside). It is 1 unless the camera is on this vehicle and
// the person of the controlling brain sits in it.
float Transport::GetCamPos() const {
  if (!GWorld || GWorld->GetCameraOn() != this) return 1.0f;
  const AIBrain *brain = GWorld->GetControllingBrain(const_cast<Transport *>(this));
  const Object *person = brain ? brain->GetPerson() : nullptr;
  if (!person || !IsPersonInside(person)) return 1.0f;
  const int current = GWorld->_camTypeNew, previous = GWorld->_camTypeOld;
  const float blend = GWorld->_camTypeTransition;
  if (InternalView(current) && InternalView(previous)) return 0.0f;
  // The blend is used directly on the way in and mirrored on the way out: 0.25 gives 0.25 entering
  // and 0.75 leaving. Switching between the internal and gunner views stays at 0, and pairs with
  // other camera types give 1.
  if (InternalView(current) && previous == World::CamExternal) return blend;
  if (current == World::CamExternal && InternalView(previous)) return 1.0f - blend;
  return 1.0f;
}

// The index of each value is what the sound expressions read, so the order must agree with the
// order their controller names were compiled against.
void Transport::GetSoundControllers(float (&values)[SoundControllerCount]) const {
  Matrix4P inverse;
  GetInvTransform(inverse);
  // The world acceleration is rotated into model space so that Z is the forward part whatever the
  // heading; 4.9 m/s2 forward then gives about 0.5 in values[9].
  const Vector3P acceleration = inverse.Rotate(GetAcceleration());
  values[0] = GetEngineRpm();
  values[1] = GetLightRandom();
  values[2] = GetSignedSpeed();
  values[3] = GetThrust();
  values[4] = GetCamPos();
  values[5] = GetEngineOnValue();
  values[6] = GetRotorSpeed();
  values[7] = GetRotorThrust();
  values[8] = GetAngVelocitySound().Size();
  values[9] = acceleration.Z() * GMeterFactor;
  values[10] = _surface ? _surface->_roughness : 0.0f;
  values[11] = _surface ? _surface->_dust : 0.0f;
  values[12] = GetDamperValue(0);
  // "rock", "sand", "grass", "mud", "gravel", "asphalt".
  values[13] = GetSurfaceSoundWeight(1);
  values[14] = GetSurfaceSoundWeight(2);
  values[15] = GetSurfaceSoundWeight(0);
  values[16] = GetSurfaceSoundWeight(3);
  values[17] = GetSurfaceSoundWeight(4);
  // The ground weights are not stored in the controllers' order: grass is weight 0 but the third
  // surface controller, after rock (1) and sand (2).
  values[18] = GetSurfaceSoundWeight(5);
  values[19] = GetGearValue();
  values[20] = GetFlapsPosition();
  values[21] = GetRotorPosition();
  values[22] = GetWaterContact() ? 1.0f : 0.0f;
}

void Transport::Sound(bool inside, float deltaT) {
  PROFILE_SCOPE(sndTr, "sound");
  const TransportType *type = _transportType;
  // 1. The holders, once.
  if (type) {
    const AutoArray<SubmixGroup> &groups = type->GetSoundGroups();
    const AutoArray<SubmixEventGroup> &events = type->GetSoundEventGroups();
    // The holders are built when the list is empty, which is also the state StopSounds leaves, so
    // the first step after it creates them anew.
    if (_soundsHolders.Size() == 0)
      for (const SubmixGroup &group : groups) _soundsHolders.Add(Ref<SoundsHolder>(new SoundsHolder(this, group.sounds.Size())));
    if (_soundEventsHolders.Size() == 0)
      for (const SubmixEventGroup &group : events)
        _soundEventsHolders.Add(Ref<SoundsEventHolder>(new SoundsEventHolder(this, group.sounds.Size())));
    // 2-3. The controllers, the sets and the events.
    float controllers[SoundControllerCount];
    GetSoundControllers(controllers);
    // Every holder hears the vehicle from the same place in one step.
    SoundStepContext step;
    step.position = SoundPosition(*this);
    step.speed = GetSpeed();
    step.inside = inside;
    step.deltaT = deltaT;
    // The obstruction is asked for once per step and only for a listener outside with holders to
    // use it; otherwise both factors keep their default of 1.
    if (!inside && GWorld && (_soundsHolders.Size() > 0 || _soundEventsHolders.Size() > 0))
      GWorld->GetSoundObstruction(this, false, step.obstruction, step.occlusion);
    // Both counts bound the loop because the holders were made for the type's groups at that time,
    // and a reloaded type may have fewer or more.
    for (int i = 0; i < _soundsHolders.Size() && i < groups.Size(); ++i)
      _soundsHolders[i]->Update(groups[i], controllers, step);
    for (int i = 0; i < _soundEventsHolders.Size() && i < events.Size(); ++i)
      _soundEventsHolders[i]->Update(events[i], controllers, step);
  }
  // 4. The engine start and stop.
  if (!_startStopHolder) _startStopHolder = new StartStopHolder;
  _startStopHolder->Update(*this, deltaT);

  const Vector3P &speed = GetSpeed();
  // 5. The damage alarm.
  if (!_damageAlarm) {
    // The alarm is released as soon as the flag drops, so raising it again opens a new wave.
    StopAndRelease(_damageSound);
  } else if (type && GSoundScene) {
    const SoundPars &pars = type->GetSound(EntityAIType::SoundDammage);
    if (!pars.name.IsEmpty() && (inside || GSoundScene->CanBeAudible(0, GetPosition(), pars.vol))) {
      const Vector3P point = GetTransform().FastTransform(type->GetDamagePoint());
      if (!_damageSound)
        _damageSound = GSoundScene->OpenPositional(pars.name.Data(), this, inside, point, speed, pars.vol, pars.freq,
                                                   pars.distance);
      if (_damageSound) {
        float obstruction = 1, occlusion = 1;
        // The alarm has its own query because, unlike the one for the holders, it is also made for
        // a listener inside.
        if (GWorld) GWorld->GetSoundObstruction(this, inside, obstruction, occlusion);
        _damageSound->SetPositional(!inside);
        _damageSound->SetVolume(pars.vol, pars.freq, false);
        _damageSound->SetPosition(point, speed, false);
        _damageSound->SetObstruction(obstruction, occlusion, deltaT);
      }
    }
  }
  // 6. The crew's get-in or get-out sound follows the vehicle.
  if (_crewSound && !_crewSound->IsTerminated()) {
    float obstruction = 1, occlusion = 1;
    if (GWorld) GWorld->GetSoundObstruction(this, inside, obstruction, occlusion);
    const float volume = type ? type->GetSound(EntityAIType::SoundGetOut).vol : 0.0f;
    _crewSound->SetVolume(volume, -1.0f, false);
    _crewSound->SetPositional(!inside);
    _crewSound->SetPosition(GetPosition(), speed, false);
    _crewSound->SetObstruction(obstruction, occlusion, deltaT);
  }
  // 7-8. The crash sound, at most once a second.
  const int32_t now = Glob().time;
  // The subtraction is done in 64 bits because two 32-bit times may lie further apart than int32_t
  // can hold.
  if (_crashKind != CrashNone && int64_t(now) - int64_t(_lastCrashSoundTime) > CrashSoundIntervalMs) {
    // The time is taken before a sound is chosen, so a crash with no sound or out of range uses up
    // the interval too.
    _lastCrashSoundTime = now;
    const SoundPars *pars = nullptr;
    if (type) {
      switch (_crashKind) {
      case CrashLand: pars = &type->GetSound(EntityAIType::SoundLandCrash); break;
      case CrashWater: pars = &type->GetSound(EntityAIType::SoundWaterCrash); break;
      case CrashDefault: pars = &type->GetSound(EntityAIType::SoundCrash); break;
      case CrashWood:
        pars = &SelectSoundByProbability(type->GetCrashSounds(EntityAIType::CrashWood), GRandGen.NextFloat());
        break;
      case CrashBuilding:
        pars = &SelectSoundByProbability(type->GetCrashSounds(EntityAIType::CrashBuilding), GRandGen.NextFloat());
        break;
      case CrashArmor:
        pars = &SelectSoundByProbability(type->GetCrashSounds(EntityAIType::CrashArmor), GRandGen.NextFloat());
        break;
      default: break;
      }
    }
    // A non-null pars implies a type, which is why the inside coefficient below is read without
    // another test.
    if (pars && !pars->name.IsEmpty() && GSoundScene) {
      float volume = pars->vol * _crashVolume;
      if (inside) volume *= type->GetInsideSoundCoef();
      if (GSoundScene->IsWithinDistance(GetPosition(), pars->distance)) {
        Ref<AbstractWave> wave = GSoundScene->OpenAndPlay(pars->name.Data(), this, inside, GetPosition(), speed,
                                                          volume, pars->freq, pars->distance);
        if (wave) {
          GSoundScene->AdjustForSoundDelay(wave.GetRef());
          GSoundScene->AddSound(wave.GetRef());
        }
      }
    }
  }
  // The kind is cleared in every step, whether or not it was heard: a crash inside the interval is
  // dropped, not played later.
  _crashKind = CrashNone;
  // 9. The turrets' servo sounds.
  if (type) {
    const RefArray<TurretType> &types = type->GetTurrets();
    for (int i = 0; i < _turrets.Size() && i < types.Size(); ++i)
      if (_turrets[i] && types[i]) _turrets[i]->UpdateServoSound(*this, *types[i], inside, deltaT, GetPosition(), speed);
  }
  // 10. The crew's own sounds.
  CrewSoundFunc crew(this, deltaT);
  ForEachCrew(crew);
  // 11. The weapons.
  EntityAIFull::Sound(inside, deltaT);
}

// The holders are cleaned up explicitly and not just released, so their waves stop now. The
// turrets stop their own sounds, and the base class unloads its sounds last.
void Transport::StopSounds() {
  StopAndRelease(_engineSound);
  StopAndRelease(_secondSound);
  StopAndRelease(_damageSound);
  // The holders let go of their waves even when someone else still holds
  // them: the start/stop wave's callback never reaches a released holder.
  if (_startStopHolder) _startStopHolder->ReleaseWave();
  _startStopHolder.Free();
  for (const Ref<SoundsHolder> &holder : _soundsHolders)
    if (holder) holder->CleanUp();
  for (const Ref<SoundsEventHolder> &holder : _soundEventsHolders)
    if (holder) holder->CleanUp();
  _soundsHolders.Clear();
  _soundEventsHolders.Clear();
  for (const Ref<Turret> &turret : _turrets)
    if (turret) turret->StopSounds();
  EntityAIFull::UnloadSound();
}
