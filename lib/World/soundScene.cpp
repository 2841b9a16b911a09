/*
 * Opens sound waves and decides once a frame which of them sound and how loudly. OpenSound gives
 * the caller the owning reference and keeps only a link in _waves2D or _waves3D; waves passed to
 * AddSound, and the ambient, music and whistle waves, are held by the scene itself. AdvanceAll
 * walks all these lists, gives voices to the positional waves that are loud enough, moves the
 * fades, and finishes with the whistle and the gain. Both work from what the walk measured, so
 * their results reach most waves in the next call. Fades and whistle phases are timed in
 * milliseconds of Glob().time.
 */
#include "lib/World/soundScene.hpp"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>

#include "El/Common/perfLog.hpp"
#include "El/Math/fastScalar.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

// Null before any dynamic initialiser runs, so code running at start-up can already test it.
constinit SoundScene *GSoundScene = nullptr;

namespace {
// Loudness bounds of the selection of playing waves: a wave this many times
// quieter than the louder ones together is not worth a voice.
constexpr float PlayBoundFactor = 0.005623f, StopBoundFactor = 0.00316f;
// The loudness an accommodated positional wave must exceed to be started while no louder waves
// mask it.
constexpr float InitialPlayBound = 0.0001f;
// The speed of sound in m/s.
constexpr float SoundSpeed = 330.0f;
// Fades this short jump at once.
constexpr float JumpFadeSeconds = 0.01f;
// The target time Reset gives the fades: long reached.
constexpr int32_t FadeReached = INT32_MIN + 1;
// How fast the accommodation may follow the loudness, per second.
constexpr float GainRiseRate = 0.25f, GainFallRate = 0.05f;
} // namespace

// Rounds the seconds to whole milliseconds and adds them in double, so a long span saturates at
// the ends of int32_t instead of wrapping. From 5000, 0.25 s gives 5250. An infinite or
// not-a-number span gives now.
int32_t TimeAfterSeconds(int32_t now, float seconds) {
  if (!std::isfinite(seconds)) return now;
  const double time = double(now) + std::nearbyint(double(seconds * 1000.0f));
  if (time >= double(INT32_MAX)) return INT32_MAX;
  if (time <= double(INT32_MIN)) return INT32_MIN;
  return int32_t(time);
}

// ---- loudness history ----

void LoudnessHistory::Trim() {
  // All entries age by the same amount, so the oldest is in front and trimming from there is
  // enough.
  while (!_entries.empty() && (int(_entries.size()) > MaxEntries || _entries.front().age > MaxAge))
    _entries.pop_front();
}

// The first trim enforces the entry count before the ageing, the second drops what the ageing made
// too old. The new value ages with the rest, so a frame longer than MaxAge leaves the history
// empty.
void LoudnessHistory::Add(float value, float frameTime) {
  _entries.push_back({value, 0.0f});
  Trim();
  for (Entry &entry : _entries) entry.age += frameTime;
  Trim();
}

float LoudnessHistory::Max() const {
  // The tiny start value is the answer for an empty history and keeps the result above zero,
  // because AccommodateGain takes a logarithm of it.
  float m = 1e-20f;
  for (const Entry &entry : _entries) m = std::max(m, entry.value);
  return m;
}

LoudnessHistory &SharedLoudnessHistory() {
  // One history for the whole process, built at the first call. SoundScene::Reset does not clear
  // it, so loudness from before a reset still steers the gain until it ages out.
  static LoudnessHistory history;
  return history;
}

// ---- fading volumes ----

void SoundScene::FadingVolume::Set(float value, float seconds) {
  // A span that is not finite counts as 0 and so becomes a jump. For a longer fade, current stays
  // where it is and Move brings it to the target.
  if (!std::isfinite(seconds)) seconds = 0;
  target = value;
  targetTime = TimeAfterSeconds(Glob().time, seconds);
  if (seconds <= JumpFadeSeconds) current = target;
}

void SoundScene::FadingVolume::Reset(float value) {
  current = target = value;
  targetTime = FadeReached;
}

// Each call covers the share of the remaining way that the frame takes of the remaining time,
// which gives a straight line. From 1 to 0 with 2 s left, a 0.5 s frame gives 0.75; with 1.5 s
// left the next gives 0.5.
void SoundScene::FadingVolume::Move(float frameTime, int32_t now) {
  if (targetTime <= now) {
    current = target;
    return;
  }
  // The difference is taken in 64 bits because a saturated target time minus a negative now would
  // overflow 32. It is at least 1 ms here, so the division below has no zero.
  const float left = float(int64_t(targetTime) - int64_t(now)) * 0.001f;
  current += frameTime * (target - current) / left;
  // A frame longer than the time left steps past the target: from 0.2 to 0 with 0.1 s left, a 0.2
  // s frame would give -0.2. An overshoot upwards lasts until the target time is reached.
  if (current < 0) current = 0;
}

// ---- life ----

SoundScene::SoundScene() {
  // Without the config class, or without one of its entries, the whistle members keep their
  // initial values.
  ParamEntryPtr cls = Pars().FindEntry("CfgWhistleSound");
  if (!cls || !cls->IsClass()) return;
  if (ParamEntryPtr sound = cls->FindEntry("sound")) (void)LoadSoundPars(_whistlePars, *sound);
  if (ParamEntryPtr entry = cls->FindEntry("downTime")) _whistleDownTime = entry->GetFloat();
  if (ParamEntryPtr entry = cls->FindEntry("silentTime")) _whistleSilentTime = entry->GetFloat();
  if (ParamEntryPtr entry = cls->FindEntry("upTime")) _whistleUpTime = entry->GetFloat();
}

SoundScene::~SoundScene() {
  _whistleFactor = 1;
  _whistleActive = false;
  _whistleWave.StopAndFree();
  for (WaveRef &wave : _ambient) wave.StopAndFree();
  for (WaveRef &wave : _ambientPositional) wave.StopAndFree();
  _music.StopAndFree();
  _ambient.Clear();
  _ambientPositional.Clear();
  _waves2D.Clear();
  _waves3D.Clear();
  _keptSounds.Clear();
}

// Waves are terminated before the lists are cleared, since clearing only drops the scene's own
// references and a caller may hold another. Music and whistle are not touched; Reset ends those
// itself.
void SoundScene::ReleaseAllSounds() {
  for (WaveRef &wave : _ambient)
    if (wave.GetRef()) wave->Terminate();
  for (WaveRef &wave : _ambientPositional)
    if (wave.GetRef()) wave->Terminate();
  for (Ref<AbstractWave> &wave : _keptSounds)
    if (wave.GetRef()) wave->Terminate();
  _ambient.Clear();
  _ambientPositional.Clear();
  _keptSounds.Clear();
}

void SoundScene::Reset() {
  ReleaseAllSounds();
  if (_music.GetRef()) _music->Terminate();
  _gain = 1;
  _whistleFactor = 1;
  _whistleActive = false;
  _whistleTimesPending = false;
  _whistleWave.StopAndFree();
  // Music starts from half volume, effects and radio from full. Reset also cancels a running fade,
  // as the target time counts as long reached.
  _musicVolume.Reset(0.5f);
  _music.StopAndFree();
  _effectsVolume.Reset(1);
  _globalCoef = 1;
  _radioVolume.Reset(1);
}

// ---- opening ----

Ref<AbstractWave> SoundScene::OpenSound(const char *name, bool positional, bool accommodate, float distance) {
  // Without a sound system the reference is empty, which the other Open methods pass on. Otherwise
  // the caller must hold the result or give it to AddSound: the scene's link does not keep the
  // wave alive, and AdvanceAll removes links whose waves are gone.
  if (!GSoundSystem) return Ref<AbstractWave>();
  Ref<AbstractWave> wave = GSoundSystem->CreateWave(name, positional, !positional && !accommodate);
  if (!wave) return wave;
  (positional ? _waves3D : _waves2D).Add(TLink<AbstractWave>(wave.GetRef()));
  wave->SetMaxDistance(distance);
  wave->EnableAccommodation(accommodate);
  // Set at once so that the wave has the current level before the next AdvanceAll reaches it.
  if (accommodate) wave->SetAccommodation(_gain * _globalCoef * _effectsVolume.current);
  return wave;
}

Ref<AbstractWave> SoundScene::OpenPositionalPlain(const char *name, const Vector3P &position,
                                                  const Vector3P &velocity, float volume, float frequency,
                                                  float distance) {
  Ref<AbstractWave> wave = OpenSound(name, true, true, 0);
  if (!wave) return wave;
  wave->SetMaxDistance(distance);
  wave->SetVolume(volume, frequency, false);
  wave->SetPosition(position, velocity, true);
  return wave;
}

Ref<AbstractWave> SoundScene::OpenPositional(const char *name, Object *source, bool inside, const Vector3P &position,
                                             const Vector3P &velocity, float volume, float frequency,
                                             float distance) {
  Ref<AbstractWave> wave = OpenPositionalPlain(name, position, velocity, volume, frequency, distance);
  if (!wave) return wave;
  // With no world to ask, both factors stay 1.
  float obstruction = 1, occlusion = 1;
  if (GWorld) GWorld->GetSoundObstruction(source, inside, obstruction, occlusion);
  wave->SetObstruction(obstruction, occlusion, 0);
  return wave;
}

Ref<AbstractWave> SoundScene::OpenAndPlay(const char *name, Object *source, bool inside, const Vector3P &position,
                                          const Vector3P &velocity, float volume, float frequency, float distance) {
  Ref<AbstractWave> wave = OpenPositional(name, source, inside, position, velocity, volume, frequency, distance);
  // Play is not called here. The wave is in _waves3D, and AdvanceAll starts it if it is loud
  // enough compared with the others.
  if (wave) wave->Repeat(1);
  return wave;
}

Ref<AbstractWave> SoundScene::OpenAndPlayOnce2D(const char *name, float volume, float frequency, bool accommodate) {
  Ref<AbstractWave> wave = OpenSound(name, false, accommodate, 0);
  if (!wave) return wave;
  // Only a wave that follows the accommodation takes the listener's obstruction; others, such as
  // music, skip it.
  if (accommodate) {
    float obstruction = 1, occlusion = 1;
    if (GWorld) GWorld->GetSoundObstruction(nullptr, false, obstruction, occlusion);
    wave->SetObstruction(obstruction, occlusion, 0);
  }
  wave->SetVolume(volume, frequency, true);
  wave->Repeat(1);
  return wave;
}

Ref<AbstractWave> SoundScene::Open2D(const char *name, float volume, float frequency, bool accommodate) {
  Ref<AbstractWave> wave = OpenSound(name, false, accommodate, 0);
  if (wave) wave->SetVolume(volume, frequency, true);
  return wave;
}

Ref<AbstractWave> SoundScene::OpenPause(float seconds) {
  // A pause wave is not linked into the scene's lists, so AdvanceAll does not step it; whoever
  // opened it has to.
  return GSoundSystem ? GSoundSystem->CreatePauseWave(seconds) : Ref<AbstractWave>();
}

Ref<AbstractWave> SoundScene::OpenFromStream(WaveStream *stream) {
  if (!GSoundSystem) return Ref<AbstractWave>();
  Ref<AbstractWave> wave = GSoundSystem->CreateWaveFromStream(stream);
  if (wave) _waves2D.Add(TLink<AbstractWave>(wave.GetRef()));
  return wave;
}

void SoundScene::AddSound(AbstractWave *wave) {
  // The scene's reference keeps the wave alive until AdvanceAll finds it terminated or
  // ReleaseAllSounds ends it.
  if (wave) _keptSounds.Add(Ref<AbstractWave>(wave));
}

void SoundScene::AssignWave(WaveRef &slot, AbstractWave *wave) {
  // Assigning the wave a slot already holds must do nothing, or the code below would terminate the
  // very wave it is about to store.
  if (slot.GetRef() == wave) return;
  Ref<AbstractWave> old = slot;
  if (old) old->Terminate();
  slot = wave;
}

// ---- music ----

void SoundScene::StartMusic(const SoundPars &pars, float startTime) {
  Ref<AbstractWave> wave = OpenAndPlayOnce2D(pars.name.Data() ? pars.name.Data() : "", pars.vol, pars.freq, false);
  // The new wave is opened before the old one is replaced, so a failed opening leaves the current
  // music and its volume as they were.
  if (!wave) return;
  wave->SetKind(AbstractWave::KindMusic);
  AssignWave(_music, wave.GetRef());
  _musicParVolume = pars.vol;
  _musicFrequency = pars.freq;
  wave->Skip(startTime);
}

// ---- audibility and delay ----

bool SoundScene::CanBeAudible(int kind, const Vector3P &position, float volume) const {
  if (!GSoundSystem) return false;
  const float loudness = GSoundSystem->EstimateLoudness(kind, position, volume, _gain);
  // The threshold is the stop bound of the last AdvanceAll, so a sound the louder ones would mask
  // is refused before it is opened. That bound can lie below MinLoudness, hence both tests.
  return loudness >= MinLoudness && loudness >= _audibilityThreshold;
}

bool SoundScene::IsWithinDistance(const Vector3P &position, float distance) const {
  if (!GSoundSystem) return false;
  Vector3P listener = VZero;
  GSoundSystem->GetListenerPosition(listener);
  return (position - listener).SquareSize() < distance * distance;
}

// Sets a wave back by the time its sound needs to reach the camera, less half an average frame. At
// 330 m with 40 ms frames the offset is 0.02 - 1 = -0.98 s; at 3.3 m it is +0.01 s and nothing is
// skipped.
void SoundScene::AdjustForSoundDelay(AbstractWave *wave) {
  if (!wave || !GScene) return;
  const float distance = (wave->GetPosition() - GScene->GetCameraPosition()).Size();
  const float halfFrame = (GEngine ? GEngine->GetAvgFrameDuration(4) : 0.0f) * 0.0005f;
  const float offset = halfFrame - distance / SoundSpeed;
  if (offset < 0) wave->Skip(offset);
}

// ---- ambient slots ----

void SoundScene::SetAmbientSound(int slot, const SoundPars &pars, float volume, float obstruction,
                                 float occlusion) {
  PROFILE_SCOPE(ssEnS, "sound");
  if (slot < 0) return;
  if (_ambient.Size() < slot + 1) _ambient.Resize(slot + 1);
  // Taken after the resize, which may move the slots.
  WaveRef &held = _ambient[slot];
  // An empty name or an almost silent volume is how a caller turns the slot off.
  if (pars.name.IsEmpty() || volume * pars.vol < 1e-6f) {
    held.StopAndFree();
    return;
  }
  if (!pars.name.IsLowCase())
    FailedAssertion(SoundSceneSource::File, SoundSceneSource::LowCaseLine, SoundSceneSource::LowCaseExpression);
  // A slot that already plays this name keeps its wave and only gets new parameters, so repeated
  // calls do not restart the sound. The comparison is case-sensitive, which is why names should be
  // lower case. If creation fails, the old wave is still ended and the slot stays empty.
  if (!held.GetRef() || std::strcmp(held->Name().Data() ? held->Name().Data() : "", pars.name.Data()) != 0) {
    Ref<AbstractWave> wave = GSoundSystem ? GSoundSystem->CreateWave(pars.name.Data(), false, false) : nullptr;
    AssignWave(held, wave.GetRef());
  }
  if (AbstractWave *wave = held.GetRef()) {
    wave->SetVolume(volume * pars.vol, pars.freq, false);
    Accommodate(wave);
    wave->SetObstruction(obstruction, occlusion, 0);
    wave->Play();
  }
}

void SoundScene::SetAmbientSoundPositional(int slot, const SoundPars &pars, const Vector3P &position, float volume,
                                           float obstruction, float occlusion) {
  // Here an empty name leaves the slot as it is, unlike in SetAmbientSound. Any other call
  // replaces the wave, even with the same name, so the sound starts over.
  if (pars.name.IsEmpty() || slot < 0) return;
  if (_ambientPositional.Size() < slot + 1) _ambientPositional.Resize(slot + 1);
  WaveRef &held = _ambientPositional[slot];
  held.StopAndFree();
  Ref<AbstractWave> created = GSoundSystem ? GSoundSystem->CreateWave(pars.name.Data(), true, false) : nullptr;
  AssignWave(held, created.GetRef());
  AbstractWave *wave = held.GetRef();
  if (!wave) return;
  wave->Repeat(1);
  wave->SetMaxDistance(pars.distance);
  wave->SetMode(1, -1);
  wave->EnableAccommodation(true);
  wave->SetVolume(volume, pars.freq, false);
  Accommodate(wave);
  wave->SetObstruction(obstruction, occlusion, 0);
  wave->SetPosition(position, VZero, false);
  wave->Play();
}

// Slots below count keep their waves and indices; a negative count empties both arrays.
void SoundScene::TrimAmbientSounds(int count) {
  if (count < 0) count = 0;
  for (AutoArray<WaveRef> *slots : {&_ambient, &_ambientPositional}) {
    if (slots->Size() <= count) continue;
    for (int i = count; i < slots->Size(); ++i) (*slots)[i].Free();
    slots->Resize(count);
  }
}

// Null for an unused or out-of-range slot. The pointer does not own the wave, which a later
// AdvanceAll or a new sound for the slot may free.
AbstractWave *SoundScene::GetAmbientSound(int slot) const {
  return slot >= 0 && slot < _ambient.Size() ? _ambient[slot].GetRef() : nullptr;
}

AbstractWave *SoundScene::GetAmbientSoundPositional(int slot) const {
  return slot >= 0 && slot < _ambientPositional.Size() ? _ambientPositional[slot].GetRef() : nullptr;
}

// ---- the frame step ----

void SoundScene::Accommodate(AbstractWave *wave) const {
  if (wave->IsAccommodationEnabled()) wave->SetAccommodation(Accommodation());
}

bool SoundScene::IsInWhistleZone(const AbstractWave *wave, const Vector3P &listener) {
  if (!wave->IsWhistleSource()) return false;
  const float radius = wave->GetWhistleRadius();
  return (listener - wave->GetWhistleCentre()).SquareSize() < radius * radius;
}

namespace {
// The loudness is measured once and stored, so the sort and the later passes all see the same
// value. The pointer is meant for a single AdvanceAll.
struct SoundCandidate {
  AbstractWave *wave;
  float loudness;
};

// Removes the links whose waves are gone, keeping the order.
void RemoveDeadLinks(AutoArray<TLink<AbstractWave>> &links) {
  int kept = 0;
  for (int i = 0; i < links.Size(); ++i) {
    if (links[i].IsNull()) continue;
    if (kept != i) links[kept] = links[i];
    ++kept;
  }
  links.Resize(kept);
}
} // namespace

void SoundScene::AdvanceAll(float frameTime, bool paused, bool quiet) {
  PROFILE_SCOPE(ssAdv, "sound");
  // The scene's own clock stands still during a pause.
  if (!paused) _time = TimeAfterSeconds(_time, frameTime);

  Vector3P listener = VZero;
  if (GSoundSystem) GSoundSystem->GetListenerPosition(listener);
  bool inWhistleZone = false;
  const auto visit = [&](AbstractWave *wave) {
    // Once one wave is found in its zone the rest need no test. The factor applied below comes
    // from the previous call, as UpdateWhistle runs at the end.
    if (!inWhistleZone) inWhistleZone = IsInWhistleZone(wave, listener);
    if (_whistleActive) wave->SetVolumeAdjust(_whistleFactor, true);
  };

  // Kept sounds stay until they have ended.
  int kept = 0;
  for (int i = 0; i < _keptSounds.Size(); ++i) {
    AbstractWave *wave = _keptSounds[i].GetRef();
    if (!wave || wave->IsTerminated()) continue;
    visit(wave);
    if (kept != i) _keptSounds[kept] = _keptSounds[i];
    ++kept;
  }
  _keptSounds.Resize(kept);

  RemoveDeadLinks(_waves2D);
  RemoveDeadLinks(_waves3D);
  _globalCoef = 1;
  // Nothing below changes the gain, the effects volume or the coefficient.
  const float accommodation = Accommodation();
  const auto accommodate = [accommodation](AbstractWave *wave) {
    if (wave->IsAccommodationEnabled()) wave->SetAccommodation(accommodation);
  };

  // Positional waves loud enough to play become candidates; the rest keep
  // their timeline without a voice.
  std::array<SoundCandidate, 128> localCandidates;
  std::unique_ptr<SoundCandidate[]> grownCandidates;
  SoundCandidate *candidates = localCandidates.data();
  // The usual number of waves fits on the stack. A larger one takes a block sized for every
  // positional wave, so count cannot run past it.
  if (_waves3D.Size() > int(localCandidates.size())) {
    grownCandidates = std::make_unique_for_overwrite<SoundCandidate[]>(size_t(_waves3D.Size()));
    candidates = grownCandidates.get();
  }
  int count = 0;
  for (TLink<AbstractWave> &link : _waves3D) {
    AbstractWave *wave = link.GetLink();
    if (!wave) {
      FailedAssertion(SoundSceneSource::File, SoundSceneSource::EmptyLinkLine, SoundSceneSource::EmptyLinkExpression);
      continue;
    }
    // Comes before any early exit, so a silent or stopped wave can still trigger the whistle.
    visit(wave);
    // A paused wave is stopped without Skip, so it later goes on from the same place. The
    // inaudible waves below are skipped forward by the frame instead, and come back where they
    // would have been.
    if (paused && !wave->PlaysWhilePaused()) {
      wave->Stop();
      continue;
    }
    const float loudness = wave->GetLoudness();
    if (loudness < MinLoudness || wave->IsMuted() || quiet || wave->IsFinished()) {
      accommodate(wave);
      wave->Stop();
      wave->Skip(frameTime);
      continue;
    }
    candidates[count++] = {wave, loudness};
  }
  // Loudest first: the cut to MaxPlaying then drops the quietest, and the masking sum below holds
  // only waves at least as loud as the one tested.
  std::sort(candidates, candidates + count,
            [](const SoundCandidate &a, const SoundCandidate &b) { return a.loudness > b.loudness; });
  const int playable = std::min(count, MaxPlaying);

  // A wave much quieter than the louder ones together is masked by them.
  float playBound = InitialPlayBound, stopBound = MinLoudness, sum = 0;
  for (int i = 0; i < playable; ++i) {
    AbstractWave *wave = candidates[i].wave;
    if (!wave->IsAccommodationEnabled()) continue;
    wave->SetAccommodation(accommodation);
    // Capped at 1 so that a single very loud wave cannot mask more than one of loudness 1 would.
    const float loudness = std::min(candidates[i].loudness, 1.0f);
    // For loudnesses 1, 0.6 and 0.007 the sum before the third is 1.6, and 1.6 x 0.005623 = 0.0090
    // exceeds 0.007. The play bound becomes 0.0090 and the stop bound 1.6 x 0.00316 = 0.0051.
    if (sum * PlayBoundFactor > loudness) {
      playBound = sum * PlayBoundFactor;
      stopBound = sum * StopBoundFactor;
      break;
    }
    sum += loudness;
  }
  _audibilityThreshold = stopBound;

  // Waves beyond the voice limit lose their voice but keep their timeline, and they do not count
  // towards the total.
  for (int i = playable; i < count; ++i) {
    AbstractWave *wave = candidates[i].wave;
    wave->Stop();
    wave->Skip(frameTime);
    accommodate(wave);
  }

  float total = 0;
  for (int i = 0; i < playable; ++i) {
    AbstractWave *wave = candidates[i].wave;
    const float loudness = candidates[i].loudness;
    if (wave->IsAccommodationEnabled()) {
      wave->SetAccommodation(accommodation);
      total += loudness;
      // Between the two bounds a wave stays as it is, playing or stopped. Without this gap a wave
      // near a single limit would switch on and off from frame to frame.
      if (loudness > playBound) wave->Play();
      else if (loudness < stopBound) wave->Stop();
    } else {
      wave->Play();
    }
    if (wave->IsStopped()) wave->Skip(frameTime);
  }

  for (TLink<AbstractWave> &link : _waves2D) {
    AbstractWave *wave = link.GetLink();
    visit(wave);
    if (wave->IsAccommodationEnabled()) {
      wave->SetAccommodation(accommodation);
      total += wave->GetVolume() / wave->GetLoudnessScale();
    } else if (wave->GetKind() == AbstractWave::KindRadio && wave->GetVolume() > 0) {
      // Reached only with a volume above 0, so a radio wave silenced with volume 0 stays silent.
      wave->SetVolume(_radioVolume.target, -1, false);
    }
    if (!paused || wave->PlaysWhilePaused()) {
      if (wave->GetVolume() > 0 && !quiet) wave->Play();
      else wave->Stop();
      // Runs also after a Stop for quiet or zero volume, so the wave's time goes on; only a pause
      // holds it.
      wave->Advance(frameTime);
    } else {
      wave->Stop();
    }
  }

  for (WaveRef &slot : _ambient) {
    AbstractWave *wave = slot.GetRef();
    if (!wave) continue;
    visit(wave);
    if (wave->IsAccommodationEnabled()) {
      wave->SetAccommodation(accommodation);
      total += wave->GetVolume() / wave->GetLoudnessScale();
    }
    // A pause empties the ambient slots, so the sounds must be set again afterwards and then start
    // as new waves.
    if (paused || wave->IsFinished()) slot.StopAndFree();
  }

  for (WaveRef &slot : _ambientPositional) {
    AbstractWave *wave = slot.GetRef();
    if (!wave) continue;
    visit(wave);
    accommodate(wave);
    const float loudness = wave->GetLoudness();
    total += loudness;
    wave->SetPosition(wave->GetPosition(), VZero, true);
    if (loudness <= MinLoudness) {
      wave->Stop();
      wave->Skip(frameTime);
    }
    if (paused || wave->IsFinished()) slot.StopAndFree();
  }

  const int32_t now = Glob().time;
  // Music that plays through a pause also goes on fading; the effects and radio fades wait for the
  // pause to end.
  if (!paused || (_music.GetRef() && _music->PlaysWhilePaused())) _musicVolume.Move(frameTime, now);
  if (!paused) {
    _effectsVolume.Move(frameTime, now);
    _radioVolume.Move(frameTime, now);
  }
  // Music volume is the track's own volume times the fade, set anew in every call, so a volume set
  // directly on the music wave does not last.
  if (_music.GetRef()) _music->SetVolume(_musicParVolume * _musicVolume.current, _musicFrequency, false);

  UpdateWhistle(inWhistleZone, paused || quiet);
  AccommodateGain(total, frameTime);
}

void SoundScene::AccommodateGain(float total, float frameTime) {
  LoudnessHistory &history = SharedLoudnessHistory();
  history.Add(total, frameTime);
  // Following the loudest recent total, not the current one, keeps the gain from rising in the
  // short gaps between loud sounds.
  const float loudest = history.Max();
  const float target = InterpolateClamped(loudest, 0.01f, 10.0f, 0.1f, 4.0f);
  const float ratio = loudest * _gain / target;
  float change = ratio > 0 ? -std::log(ratio) : -1000.0f;
  // The step is in logarithmic units, so the gain changes by a factor. A 0.1 s frame allows from
  // -0.005 to +0.025, about 0.5% down or 2.5% up; at these rates halving takes about 14 s and
  // doubling about 2.8 s. The -1000 for a ratio that is not positive simply ends as the fastest
  // fall.
  change = std::clamp(change, -GainFallRate * frameTime, GainRiseRate * frameTime);
  _gain = std::clamp(_gain * std::exp(change), MinGain, MaxGain);
}

// ---- whistle ----

void SoundScene::UpdateWhistle(bool trigger, bool silence) {
  if (trigger && !_whistleActive) {
    const AIBrain *brain = GWorld ? GWorld->GetCameraOnBrain() : nullptr;
    // No whistle starts while the person the camera is on sits in a vehicle. Nothing is active at
    // this point, so there are no phases to run either.
    if (brain && brain->IsInVehicle()) return;
    _whistleActive = true;
    _whistleTimesPending = true;
    _whistleWave.StopAndFree();
    if (GSoundSystem) {
      const char *name = _whistlePars.name.Data() ? _whistlePars.name.Data() : "";
      Ref<AbstractWave> wave = GSoundSystem->CreateWave(name, false, false);
      _whistleWave = wave.GetRef();
      if (wave) {
        wave->SetVolume(_globalCoef * _effectsVolume.current * _whistlePars.vol, 1, true);
        wave->Repeat(1);
        wave->Play();
      }
    }
  }
  if (!_whistleActive) return;
  if (AbstractWave *wave = _whistleWave.GetRef()) {
    // Silence stops only the whistle's wave; the phases below go on by the clock.
    if (silence) wave->Stop();
    else wave->Play();
  }
  const int32_t now = Glob().time;
  if (_whistleTimesPending) {
    _whistleTimesPending = false;
    _whistleDownEnd = TimeAfterSeconds(now, _whistleDownTime);
    // The silent time counts from the start, not from the end of the fade-out. At 10000 with 0.5,
    // 2 and 3 s the ends are 10500, 12000 and 15000, so full silence lasts 1.5 s.
    _whistleSilentEnd = TimeAfterSeconds(now, _whistleSilentTime);
    _whistleUpEnd = TimeAfterSeconds(_whistleSilentEnd, _whistleUpTime);
  }
  // A phase of length 0 has no time before its end, so its division never
  // runs.
  const auto secondsTo = [now](int32_t end) { return float(int64_t(end) - int64_t(now)) * 0.001f; };
  // With those times the factor is 0.25 / 0.5 = 0.5 at 10250, 0 from 10500, and 1 - 2 / 3 = 0.33
  // at 13000.
  if (now < _whistleDownEnd) {
    _whistleFactor = secondsTo(_whistleDownEnd) / _whistleDownTime;
  } else if (now < _whistleSilentEnd) {
    _whistleFactor = 0;
  } else if (now < _whistleUpEnd) {
    _whistleFactor = 1 - secondsTo(_whistleUpEnd) / _whistleUpTime;
    if (AbstractWave *wave = _whistleWave.GetRef()) wave->SetVolume(wave->GetVolume() * (1 - _whistleFactor), 1, true);
  } else {
    // Once inactive, the next trigger starts a new whistle, even if the listener never left the
    // zone.
    _whistleFactor = 1;
    _whistleActive = false;
    _whistleWave.StopAndFree();
  }
}
