#pragma once
// Dynamic sounds: named sets of sound effects of "CfgSFX" that play at a
// place again and again. One entry is chosen at random by its probability
// and played, and the next follows after a random pause; a set of one entry
// without pauses loops one wave for ever. Definitions are shared through a
// bank of weak links; each sound source holds its own DynSoundObject with
// the timer and the wave now playing. Main thread only.
#include <cstdint>

#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/links.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Ui/missionResources.hpp"
#include "lib/World/soundSystem.hpp"

class Object;

// The definition of one dynamic sound. Counted by its objects, weakly
// linked by the bank.
class DynSound : public RemoveLinks {
public:
  // Reads the definition of the name through FindSFX (the mission's,
  // the campaign's or the global one).
  explicit DynSound(const RString &name);

  const RString &GetName() const { return _name; }
  const AutoArray<SoundEntry> &GetEntries() const { return _entries; }
  const SoundEntry &GetEmptyEntry() const { return _empty; }

  // The entry a random value in [0, 1) chooses: the probabilities are taken
  // off the value in order and the first entry at which nothing is left is
  // the one; the empty entry when none is (or there are no entries).
  const SoundEntry &SelectSound(float random) const;
  // One entry, and neither it nor the empty entry pauses.
  bool IsLooping() const;

private:
  RString _name;
  AutoArray<SoundEntry> _entries;
  SoundEntry _empty;
};

// The bank's definition of the name (compared ignoring ASCII case); a new
// one goes into the bank's first empty link, or at its end.
Ref<DynSound> FindDynSound(const RString &name);
// The bank's links, in order (empty ones where a definition went).
const AutoArray<TLink<DynSound>> &DynSoundBank();

// One playing dynamic sound: its definition, the wave now playing (weakly:
// the sound scene keeps it) and the time until the next sound.
class DynSoundObject : public RefCount {
public:
  // The timer waits this long after a looping sound has opened.
  static constexpr float LoopWait = 1e10f;

  explicit DynSoundObject(const RString &name);
  // The wave now playing ends after its current pass.
  ~DynSoundObject() override;

  // The step at the entity's place: far away (importance above 2) the wave
  // only finishes its pass; otherwise the wave follows the entity and, once
  // the timer runs out, the next entry is chosen and opened.
  void Simulate(Object *entity, float deltaT, int32_t importance);

  DynSound *GetDynSound() const { return _dynSound.GetRef(); }
  const RString &GetName() const;
  AbstractWave *GetWave() const { return _wave.GetLink(); }
  float GetTimer() const { return _timer; }

private:
  Ref<DynSound> _dynSound;
  TLink<AbstractWave> _wave;
  float _timer = 0;
};
