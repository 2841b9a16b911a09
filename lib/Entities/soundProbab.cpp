/*
 * Reads weighted sound alternatives into a list, picks one of them by a random number and asks
 * whether their waves are ready. The weights stay as configured, so the pick has to cope with sums
 * above or below the random number.
 */
#include "lib/Entities/soundProbab.hpp"

#include "lib/World/soundScene.hpp"

const SoundPars &EmptySoundPars() {
  static const SoundPars empty;
  return empty;
}

void LoadSoundProbabArray(SoundProbabList &set, const ParamEntryPtr &cls, const char *key) {
  ParamEntryPtr array = cls >> key;
  const int count = array && !array->IsError() && array->IsArray() ? array->GetSize() : 0;
  set.Clear();
  set.Reserve(count / 2, count / 2);
  // Only whole pairs: a name without its weight is left out.
  for (int i = 0; i + 1 < count; i += 2) {
    const RString name = (*array)[i].GetValueRaw();
    SoundProbab element;
    ParamEntryPtr sound = cls >> name.Data();
    if (sound && !sound->IsError()) (void)LoadSoundPars(element, *sound);
    element.probability = (*array)[i + 1].GetFloat();
    set.Add(element);
  }
  set.Realloc(set.Size());
}

const SoundPars &SelectSoundByProbability(const SoundProbabList &set, float random) {
  const int n = set.Size();
  if (n == 0) return EmptySoundPars();
  // With weights 0.5, 0.3 and 0.2, a random 0.6 leaves 0.1 and then -0.2, which picks the second
  // element.
  float x = random;
  for (int i = 0; i < n - 1; ++i) {
    x -= set[i].probability;
    if (x <= 0) return set[i];
  }
  // The last weight is not read: the last element takes whatever remains.
  return set[n - 1];
}

bool AllSoundsReady(const SoundProbabList &set) {
  // Without a scene (the converter) no wave can be opened.
  if (!GSoundScene) return true;
  for (const SoundProbab &sound : set) {
    if (sound.name.IsEmpty()) continue;
    Ref<AbstractWave> wave = GSoundScene->OpenSound(sound.name.Data(), true, true, sound.distance);
    if (!wave) continue;
    if (!wave->IsReady()) return false;
  }
  return true;
}
