/*
 * Keeps named sets of sound effects in one shared bank and steps the objects that play them. A
 * DynSoundObject gets its definition through FindDynSound and holds the counted reference that
 * keeps it alive, since the bank links it weakly. Its step counts a timer down, draws an entry
 * when the time is up, opens a wave, hands it to the sound scene and sets the next wait.
 */
#include "lib/Buildings/dynSound.hpp"

#include "El/Math/random.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Objects/object.hpp"
#include "lib/World/soundScene.hpp"

namespace {

AutoArray<TLink<DynSound>> &DynSoundLinks() {
  static AutoArray<TLink<DynSound>> links;
  return links;
}

// A uniform factor around 1 spread by s (exactly 1 for no spread).
float DynSoundSpreadFactor(float spread) {
  // No random number is drawn here. Otherwise a spread of 0.2 gives factors from 0.9 up to 1.1.
  if (spread == 0) return 1.0f;
  return GRandGen.NextFloat() * spread + 1.0f - spread * 0.5f;
}

} // namespace

// ---- DynSound ----

DynSound::DynSound(const RString &name) : _name(name) { (void)FindSFX(name, _empty, _entries); }

const SoundEntry &DynSound::SelectSound(float random) const {
  for (int i = 0; i < _entries.Size(); ++i) {
    // With probabilities 0.3 and 0.5, a value of 0.6 leaves 0.3, then -0.2, and picks the second
    // entry; 0.9 leaves 0.1 and falls through to the empty entry.
    random -= _entries[i].probability;
    if (random <= 0) return _entries[i];
  }
  return _empty;
}

bool DynSound::IsLooping() const {
  return _entries.Size() == 1 && !(_entries[0].maxDelay > 0) && !(_empty.maxDelay > 0);
}

Ref<DynSound> FindDynSound(const RString &name) {
  AutoArray<TLink<DynSound>> &links = DynSoundLinks();
  const char *text = name.Data() ? name.Data() : "";
  int free = -1;
  for (int i = 0; i < links.Size(); ++i) {
    DynSound *sound = links[i].GetLink();
    if (!sound) {
      // The search goes on past a free link, because the name may still be found further along.
      if (free < 0) free = i;
      continue;
    }
    const char *own = sound->GetName().Data() ? sound->GetName().Data() : "";
    if (stricmp(own, text) == 0) return Ref<DynSound>(sound);
  }
  Ref<DynSound> sound = new DynSound(name);
  if (free >= 0)
    links[free] = sound.GetRef();
  else
    links.Add(TLink<DynSound>(sound.GetRef()));
  return sound;
}

const AutoArray<TLink<DynSound>> &DynSoundBank() { return DynSoundLinks(); }

// ---- DynSoundObject ----

DynSoundObject::DynSoundObject(const RString &name) : _dynSound(FindDynSound(name)) {}

DynSoundObject::~DynSoundObject() {
  if (AbstractWave *wave = _wave.GetLink()) wave->LastLoop();
}

const RString &DynSoundObject::GetName() const { return _dynSound->GetName(); }

void DynSoundObject::Simulate(Object *entity, float deltaT, int32_t importance) {
  if (importance > 2) {
    if (AbstractWave *wave = _wave.GetLink()) wave->LastLoop();
    return;
  }
  _timer -= deltaT;
  const Vector3P position = entity ? entity->GetWorldPosition() : VZero;
  const Vector3P velocity = entity ? entity->GetSpeedVector() : VZero;
  AbstractWave *playing = _wave.GetLink();
  if (playing && playing->IsPlaying()) playing->SetPosition(position, velocity, false);
  // The timer starts at 0, so the first near step already plays.
  if (_timer > 0) return;

  const SoundEntry &entry = _dynSound->SelectSound(GRandGen.NextFloat());
  const bool loop = _dynSound->IsLooping();
  Ref<AbstractWave> wave;
  // An entry without a name opens no wave but still sets the timer below, so it acts as a silent
  // pause.
  if (entry.name.Data() && entry.name.Data()[0] && GSoundScene) {
    const float frequency = DynSoundSpreadFactor(entry.freqRnd);
    const float volume = DynSoundSpreadFactor(entry.volRnd);
    if (loop)
      wave = GSoundScene->OpenPositional(entry.name.Data(), nullptr, false, position, velocity, entry.vol * volume,
                                         entry.freq * frequency, entry.distance);
    else
      wave = GSoundScene->OpenAndPlay(entry.name.Data(), nullptr, false, position, velocity, entry.vol * volume,
                                      entry.freq * frequency, entry.distance);
    if (wave) GSoundScene->AddSound(wave.GetRef());
  }
  // The wait counts from the start of the sound, hence the added duration: a drawn pause of 3 s
  // after a 2 s sound gives 5 s.
  _timer = loop ? LoopWait : GRandGen.Gauss(entry.minDelay, entry.midDelay, entry.maxDelay) + entry.duration;
  // The old wave must be told to end before the link to it is overwritten.
  if (AbstractWave *previous = _wave.GetLink()) previous->LastLoop();
  _wave = wave.GetRef();
}
