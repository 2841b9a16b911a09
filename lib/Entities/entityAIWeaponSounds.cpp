// The weapon sounds of an armed entity's slots and the cartridge cases it
// ejects near the camera: the fire sound of a shot (picked from the mode's
// "soundBegin", extended while a continuous mode keeps firing, restarted
// once it stopped), the burst re-triggers that play the entity's weapon
// sound between the rounds of a burst, and the case thrown out of the
// weapon at its eject frame.
#include <algorithm>

#include "El/Math/random.hpp"
#include "lib/Entities/ammoType.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/magazineType.hpp"
#include "lib/Entities/soundProbab.hpp"
#include "lib/Entities/vehicleCreators.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/soundScene.hpp"
#include "lib/World/world.hpp"

namespace {

// A sound of the entity played once at the position with the entity's
// speed; null without a sound scene or a file.
Ref<AbstractWave> WeaponSoundPlay(EntityAIFull &entity, const SoundPars &pars, const Vector3P &position) {
  if (!GSoundScene || pars.name.IsEmpty()) return Ref<AbstractWave>();
  return GSoundScene->OpenAndPlay(pars.name.Data(), &entity, false, position, entity.GetSpeed(), pars.vol, pars.freq,
                                  pars.distance);
}

} // namespace

void EntityAIFull::StartWeaponSound(const TurretContext &context, int slot) {
  WeaponsState *state = context._weapons;
  if (!state || state->CheckWeaponIndex(slot) < 0) return;
  if (state->_weaponSounds.Size() < slot + 1) state->_weaponSounds.Resize(slot + 1);
  WeaponSlotSounds &holder = state->_weaponSounds[slot];
  const MagazineSlot &magazineSlot = state->GetSlot(slot);
  const WeaponModeType *mode = magazineSlot._mode;
  const Time now(Glob().time);

  holder._owner = this;
  holder._position = Transform().FastTransform(GetWeaponPosition(context, slot));
  holder._burstInterval = mode ? mode->_reloadTime : 0.0f;

  if (holder._sound) {
    AbstractWave *wave = holder._sound;
    if (mode && mode->_soundContinuous) {
      // Moving the play position back plays the sound that much longer.
      wave->Skip(-now.SecondsSince(holder._fireSoundTime));
      holder._fireSoundTime = now;
    } else if (wave->IsStopped()) {
      wave->SetPosition(holder._position, GetSpeed(), true);
      wave->Play();
    }
    float volume = holder._fireVolume, frequency = holder._fireFrequency;
    if (GWorld) GWorld->GetListenerVolumeFrequency(this, holder._position, volume, frequency);
    wave->SetVolume(volume, frequency, false);
  } else if (mode && GSoundScene && mode->_sound.Size() > 0) {
    // Nothing to pick from, or nowhere to play it: no draw either.
    const SoundPars &pars = SelectSoundByProbability(mode->_sound, GRandGen.NextFloat());
    holder._sound = WeaponSoundPlay(*this, pars, holder._position);
    if (holder._sound) {
      holder._fireSoundTime = now;
      holder._fireVolume = pars.vol;
      holder._fireFrequency = pars.freq;
    }
  }

  // A mode that sounds once per burst re-triggers for the burst's other
  // rounds, as many as the magazine will fire (the burst the shot books).
  const Magazine *magazine = magazineSlot._magazine;
  if (mode && mode->_soundBurst && magazine) {
    const int rounds = std::min(mode->_burst, magazine->GetAmmo() / std::max(mode->_mult, 1));
    holder._burstCount = std::max(rounds - 1, 0);
    holder._burstStart = now;
    holder._burstNext = now.AddSeconds(holder._burstInterval);
  }
}

void EntityAIFull::StepWeaponSounds(const TurretContext &context, Time now) {
  WeaponsState *state = context._weapons;
  if (!state) return;
  for (int slot = 0; slot < state->_weaponSounds.Size(); ++slot) {
    WeaponSlotSounds &holder = state->_weaponSounds[slot];
    if (now < holder._burstStart) continue;
    while (holder._burstCount > 0 && now >= holder._burstNext) {
      if (!holder._burstSound) {
        holder._burstSound = WeaponSoundPlay(*this, GetWeaponSoundPars(context, slot), holder._position);
      } else if (holder._burstCount % 3 == 0) {
        // Every third trigger plays a fresh sound in place of the old one.
        holder._burstSound->Stop();
        holder._burstSound = WeaponSoundPlay(*this, GetWeaponSoundPars(context, slot), holder._position);
      } else if (holder._burstSound->IsStopped()) {
        holder._burstSound->Play();
      }
      holder._burstCount -= 1;
      holder._burstNext = now.AddSeconds(holder._burstInterval);
    }
  }
}

void EntityAIFull::EjectCartridge(const TurretContext &context, int slot, const AmmoType &ammo) {
  EntityAIType *type = ammo.GetCartridge();
  if (!type || !GScene || !GWorld) return;
  if (!IsInRangeOfCamera(CartridgeCameraRange)) return;
  if (!(CameraPositionTest(GScene->GetCameraPosition()) < 1.0f)) return;
  Matrix4P eject;
  Vector3P velocity;
  if (!GetCartridgeEject(context, slot, eject, velocity)) return;
  Matrix4P frame = Transform() * eject;
  frame.Orthonormalize();
  Ref<Entity> cartridge = NewVehicle(type);
  if (!cartridge) return;
  cartridge->SetTransform(frame);
  cartridge->SetSpeed(Transform().Rotate(velocity));
  GWorld->AddVehicle(cartridge);
}
