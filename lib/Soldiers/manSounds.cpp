// The sounds a man makes with his body, every frame of the world's sound
// step: the pain sounds while he is wounded, his equipment and his rifle's
// gear on each step, the step or the slide itself, the bushes he pushes
// through and his breath when tired; then the speech and the network voice
// that belong to him are placed, and the weapons play their sounds.
// Without a sound scene nothing is opened, and a slot that holds no wave is
// skipped by every later operation.
#include <algorithm>
#include <cstdint>

#include "El/Common/perfLog.hpp"
#include "El/Math/random.hpp"
#include "Es/Strings/rString.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiTypes.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/soundProbab.hpp"
#include "lib/Entities/weaponsFunctors.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Scene/camera.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/Soldiers/man.hpp"
#include "lib/Soldiers/manType.hpp"
#include "lib/World/cameraEffect.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/soundScene.hpp"
#include "lib/World/soundSystem.hpp"
#include "lib/World/world.hpp"

namespace {

// Above this slide speed (m/s) the man slides.
constexpr float MsndSlideSpeed = 0.1f;
// Total damage above which a wounded man makes pain sounds.
constexpr float MsndHurtDamage = 0.1f;
// The chance that a pain sound belongs to the most hurt limb.
constexpr float MsndLimbChance = 0.1f;
// A vegetation sound goes on this long (ms) after the last contact.
constexpr int64_t MsndVegetationMs = 500;
// The civilian side, and the side of a man without a brain.
constexpr int MsndCivilianSide = 3;
constexpr int MsndNoSide = 4;
// The mask of the primary weapon's slot.
constexpr int MsndPrimarySlot = 1;

// A slot's wave stopped, then let go.
void MsndStopAndRelease(Ref<AbstractWave> &wave) {
  if (wave) wave->Stop();
  wave.Free();
}

// A new wave in the slot; the one it held before is stopped first.
void MsndReplace(Ref<AbstractWave> &slot, Ref<AbstractWave> wave) {
  if (slot && slot.GetRef() != wave.GetRef()) slot->Stop();
  slot = std::move(wave);
}

bool MsndSameFile(const AbstractWave *wave, const RString &name) {
  const char *held = wave->Name().Data() ? wave->Name().Data() : "";
  const char *wanted = name.Data() ? name.Data() : "";
  return stricmp(held, wanted) == 0;
}

const char *MsndText(const RString &text) { return text.Data() ? text.Data() : ""; }

// The world's obstruction of the man's sounds, asked at most once a frame
// and only when the listener is someone else.
class MsndObstruction {
public:
  MsndObstruction(Man &man, bool inside) : _man(man), _inside(inside) {}
  // Both 1 for the man himself.
  void Get(float &obstruction, float &occlusion) {
    if (_inside) {
      obstruction = occlusion = 1;
      return;
    }
    Query();
    obstruction = _obstruction;
    occlusion = _occlusion;
  }
  // The query whoever listens.
  void GetAlways(float &obstruction, float &occlusion) {
    Query();
    obstruction = _obstruction;
    occlusion = _occlusion;
  }

private:
  void Query() {
    if (_asked) return;
    _asked = true;
    if (GWorld) GWorld->GetSoundObstruction(&_man, false, _obstruction, _occlusion);
  }
  Man &_man;
  bool _inside;
  bool _asked = false;
  float _obstruction = 1, _occlusion = 1;
};

// The volume of a body sound: the entry's times a random factor.
struct MsndLevel {
  float volume, frequency;
};

// One step's sound in its slot (the equipment or the gear): reopened only
// when the file changes, set and played once from its start.
void MsndStepSound(Ref<AbstractWave> &slot, const SoundPars *entry, const Vector3P &position, bool inside,
                   float obstruction, float occlusion) {
  if (!entry || !GSoundScene || !GSoundScene->IsWithinDistance(position, entry->distance)) return;
  if ((!slot || !MsndSameFile(slot, entry->name)) && !entry->name.IsEmpty())
    MsndReplace(slot, GSoundScene->OpenSound(entry->name.Data(), true, true, entry->distance));
  if (!slot) return;
  float volume = 0.8f + 0.4f * GRandGen.NextFloat();
  const float frequency = 0.9f + 0.2f * GRandGen.NextFloat();
  if (!inside) volume *= 0.5f;
  slot->SetVolume(entry->vol * volume, entry->freq * frequency, false);
  slot->SetObstruction(obstruction, occlusion, 0);
  slot->SetPosition(position, VZero, false);
  slot->Repeat(1);
  slot->Play();
  slot->Restart();
}

// Whether the brain of the entity, if any, is dead ("DEAD").
bool MsndBrainDead(const Object *object) {
  const auto *entity = dynamic_cast<const EntityAI *>(object);
  const AIBrain *brain = entity ? entity->GetBrain() : nullptr;
  return brain && brain->GetLifeState() == LifeDead;
}

void MsndSpeech(Man &man, bool inside, const Vector3P &position, const Vector3P &velocity, float deltaT,
                MsndObstruction &query) {
  // 1. The man's own words and the radio's words of his voice.
  AbstractWave *waves[] = {man._voiceLink.GetLink(), man._speechWave.GetRef()};
  for (AbstractWave *wave : waves) {
    if (!wave) continue;
    float obstruction = 1, occlusion = 1;
    query.Get(obstruction, occlusion);
    wave->SetPosition(position, velocity, false);
    wave->SetObstruction(obstruction, occlusion, deltaT);
  }
  // 2-3. The network voice: the local player's man is its listener, a
  // remote player's living man the place his voice comes from.
  NetworkManager &network = NetworkManager::GetInstance();
  const int32_t player = man.GetRemotePlayer();
  if (man.IsLocal() || player == 1) {
    if (GWorld && GWorld->GetRealPlayer() == &man && GWorld->GetCameraOn() == &man && !GWorld->GetCameraEffect() &&
        GScene && GScene->GetCamera())
      network.SetVoiceListener(GScene->GetCameraPosition(), velocity);
  } else if (!MsndBrainDead(&man)) {
    float obstruction = 1, occlusion = 1;
    const Object *listener = GWorld ? GWorld->GetRealPlayer() : nullptr;
    if (listener && !MsndBrainDead(listener)) query.GetAlways(obstruction, occlusion);
    network.SetPlayerVoicePosition(player, position, velocity);
    network.SetPlayerVoiceValues(player, Vector3P(obstruction, occlusion, deltaT));
    network.SetPlayerVoiceFactors(player, 1.0f, GSoundScene ? GSoundScene->GetSpeechVolumeFactor() : 1.0f);
  }
  // 4. The weapons' sounds.
  WeaponsSoundFunc weaponSounds(inside, deltaT);
  man.ForEachTurret(weaponSounds);
}

} // namespace

// ---- the type's lookups ----

const HitDamageEntry *ManType::FindHitDamageSound(const HitDamageSet &set, float random, const char *part) {
  const char *wanted = part ? part : "";
  for (const HitDamageGroup &group : set.groups) {
    if (group.entries.Size() == 0 || stricmp(MsndText(group.name), wanted) != 0) continue;
    for (int i = 0; i < group.entries.Size(); ++i) {
      random -= group.entries[i].Probability();
      if (random <= 0) return &group.entries[i];
    }
    return &group.entries[group.entries.Size() - 1];
  }
  return nullptr;
}

const HitDamageEntry *ManType::FindHitDamageSound(int set, float random, const char *part) const {
  if (set < 0 || set >= _hitDamage.Size()) return nullptr;
  return FindHitDamageSound(_hitDamage[set], random, part);
}

const SoundPars *ManType::FindEquipmentSound(const char *className, const char *sound) const {
  return FindGroupSound(GetEquipmentSounds(), className ? className : "", sound ? sound : "");
}

const SoundPars *ManType::FindGearSound(const char *className, const char *sound) const {
  return FindGroupSound(GetGearSounds(), className ? className : "", sound ? sound : "");
}

// ---- the frame's sounds ----

void Man::Sound(bool inside, float deltaT) {
  PROFILE_SCOPE(snMan, "sound");
  const ManType *type = GetManType();
  const int32_t now = Glob().time;
  const Vector3P aim = _aimingPositionWorld;
  const Vector3P eye = _cameraPositionWorld;
  const Vector3P velocity = GetSpeedVector();

  // 1. One slide sound per slide; the slide's end stops it at once.
  if (_slideSpeed > MsndSlideSpeed) {
    _surfaceSound = RString("slide");
    if (!_sliding) {
      _surfaceSoundPending = true;
      _sliding = true;
    } else {
      _surfaceSoundPending = false;
    }
  } else if (_sliding) {
    _sliding = false;
    MsndStopAndRelease(_soundEnviron);
  }

  // 2. The listener's obstruction of this man.
  MsndObstruction obstructionQuery(*this, inside);
  float obstruction = 1, occlusion = 1;
  obstructionQuery.Get(obstruction, occlusion);

  // 3. The pain sound of a wounded man, with a pause drawn after each.
  if (type && !IsDead() && now >= _hitSoundTime && type->GetHitDamage().Size() > 0 &&
      GetTotalDamage() > MsndHurtDamage && !IsHitPartDestroyed(type->GetHitHead())) {
    const char *part = "body";
    if (GRandGen.NextFloat() < MsndLimbChance) {
      const float body = GetHitPartDamage(type->GetHitBody());
      if (GetHitPartDamage(type->GetHitHands()) > body) part = "hands";
      if (GetHitPartDamage(type->GetHitLegs()) > body) part = "legs";
    }
    const HitDamageEntry *entry = type->FindHitDamageSound(_hitDamageRow, GRandGen.NextFloat(), part);
    if (entry && GSoundScene && GSoundScene->IsWithinDistance(aim, entry->sound.distance)) {
      // A pause below zero (a fault of the addon's values) starts the next
      // sound at once; one past the clock's range waits until its end.
      const float pause = GRandGen.Gauss(entry->PauseMin(), entry->PauseMid(), entry->PauseMax());
      _hitSoundTime = TimeAfterSeconds(now, std::max(pause, 0.0f));
      MsndStopAndRelease(_soundHit);
      float volume = 0.8f + 0.4f * GRandGen.NextFloat();
      const float frequency = 0.95f + 0.1f * GRandGen.NextFloat();
      const SoundPars &sound = entry->sound;
      _soundHit = GSoundScene->OpenAndPlay(sound.name.Data(), this, inside, aim, VZero, volume, frequency,
                                           sound.distance);
      if (_soundHit) {
        if (inside) volume *= 0.5f;
        _soundHit->SetPosition(aim, VZero, false);
        _soundHit->SetVolume(sound.vol * volume, sound.freq * frequency, false);
        _soundHit->SetObstruction(obstruction, occlusion, 0);
      }
    }
  }

  // 4. The equipment and the primary weapon's gear on a due step.
  const float stepVolume = type ? type->GetMaxEnvironVolume() : 0.0f;
  if (_surfaceSoundPending && type) {
    const AIBrain *brain = GetBrain();
    const int side = brain ? brain->GetSide() : MsndNoSide;
    const bool audible = (side != MsndNoSide && inside) ||
                         (GSoundScene && GSoundScene->CanBeAudible(0, GetWorldPosition(), stepVolume));
    if (audible) {
      const char *equipmentClass = side == MsndCivilianSide ? "civilian" : "soldier";
      MsndStepSound(_soundEquipment, type->FindEquipmentSound(equipmentClass, MsndText(_surfaceSound)), aim,
                    inside, obstruction, occlusion);
    }
    if (FindWeaponBySlotMask(MsndPrimarySlot, 0) != -1)
      MsndStepSound(_soundGear, type->FindGearSound("primary", MsndText(_surfaceSound)), aim, inside,
                    obstruction, occlusion);
  }

  // 5. Pushing through vegetation: heard until 500 ms after the last
  // contact, following the eyes.
  if (int64_t(now) >= int64_t(_vegetationContactTime) + MsndVegetationMs) {
    MsndStopAndRelease(_soundVegetation);
  } else {
    if (!_soundVegetation && type && GSoundScene) {
      const SoundPars &entry = SelectSoundByProbability(type->GetVegetationSounds(), GRandGen.NextFloat());
      if (!entry.name.IsEmpty() && GSoundScene->IsWithinDistance(eye, entry.distance))
        _soundVegetation = GSoundScene->OpenPositional(entry.name.Data(), this, inside, eye, velocity, entry.vol,
                                                       entry.freq, entry.distance);
    }
    if (_soundVegetation) _soundVegetation->SetPosition(eye, velocity, false);
  }

  // 6. The step (or the slide) itself; the due step is handled, heard or
  // not.
  if (_surfaceSoundPending) {
    const Vector3P at = GetLandContact() ? _groundPoint : GetWorldPosition();
    if (type && (inside || (GSoundScene && GSoundScene->CanBeAudible(0, at, stepVolume)))) {
      const SoundPars &entry = type->GetEnvironSound(MsndText(GetSurfaceSoundName()), MsndText(_surfaceSound));
      if (!_soundEnviron || !MsndSameFile(_soundEnviron, entry.name)) {
        if (!entry.name.IsEmpty() && GSoundScene && GSoundScene->IsWithinDistance(at, entry.distance))
          MsndReplace(_soundEnviron, GSoundScene->OpenSound(entry.name.Data(), true, true, entry.distance));
        else
          MsndStopAndRelease(_soundEnviron);
      }
      if (_soundEnviron) {
        float volume = 0.8f + 0.4f * GRandGen.NextFloat();
        const float frequency = 0.9f + 0.2f * GRandGen.NextFloat();
        if (!inside) volume *= 0.5f;
        _soundEnviron->SetVolume(entry.vol * volume, entry.freq * frequency, false);
        _soundEnviron->SetObstruction(obstruction, occlusion, 0);
        _soundEnviron->SetPosition(at, VZero, false);
        _soundEnviron->Repeat(1);
        _soundEnviron->Play();
        _soundEnviron->Restart();
      }
    }
    _surfaceSoundPending = false;
    _surfaceSound = RString();
  }

  // 7. The breath is heard at the mouth; the man's own listener hears it
  // a little in front of and above the camera.
  Vector3P breathAt = eye;
  if (inside && GScene && GScene->GetCamera()) {
    const Matrix3P &camera = GScene->GetCamera()->Orientation();
    breathAt = eye + camera.Direction() * 0.3f + camera.DirectionUp() * 0.2f;
  }

  // 8. The breath of a tired man; none in water, when dead or while the
  // pain sound plays.
  if (IsDead() || GetWaterContact() || (_soundHit && !_soundHit->IsTerminated()) || !type) {
    MsndStopAndRelease(_soundBreath);
  } else {
    const float x = std::max(_tired, (1 - _breath) * (1 - _breathHold));
    const float intensity = x < 0.2f ? 0.0f : x > 1 ? 1.0f : (x - 0.2f) * 1.25f;
    const SoundPars &entry = type->GetBreathSound(_breathSoundRow, intensity);
    float volume = entry.vol * intensity;
    if (!inside) volume *= 0.5f;
    if (intensity <= 0.001f || entry.name.IsEmpty() || !GSoundScene ||
        (!inside && !GSoundScene->IsWithinDistance(breathAt, entry.distance))) {
      MsndStopAndRelease(_soundBreath);
    } else {
      if (_soundBreath && _soundBreath->IsTerminated()) {
        if (!MsndSameFile(_soundBreath, entry.name))
          MsndStopAndRelease(_soundBreath);
        else
          _soundBreath->Restart();
      }
      if (!_soundBreath)
        _soundBreath = GSoundScene->OpenAndPlay(entry.name.Data(), this, inside, breathAt, velocity, volume,
                                                entry.freq, entry.distance);
      if (_soundBreath) {
        _soundBreath->SetVolume(volume, 1.0f, false);
        _soundBreath->SetObstruction(obstruction, occlusion, deltaT);
        _soundBreath->SetPosition(breathAt, velocity, false);
      }
    }
  }

  // 9. The speech, the network voice and the weapons.
  MsndSpeech(*this, inside, eye, velocity, deltaT, obstructionQuery);
}

void Man::UpdateSpeechSounds(bool inside, const Vector3P &position, const Vector3P &velocity, float deltaT) {
  MsndObstruction query(*this, inside);
  MsndSpeech(*this, inside, position, velocity, deltaT, query);
}
