#pragma once
// The holders that keep a crewed vehicle's own sounds playing: one per
// group of the type's sound sets and sound events, each mixing its waves
// through one submix voice, and the holder of the engine start and stop
// sound (transportSounds.cpp).
#include "El/Math/math3dP.hpp"
#include "Es/Containers/refArray.hpp"
#include "Es/Types/links.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/World/soundSystem.hpp"

class Transport;
class SubmixGroup;
class SubmixEventGroup;

// What every holder's update of one sound step uses: where the vehicle's
// sounds come from in the world and how fast, the world's obstruction
// factors for a listener outside (1 and 1 inside), the listener's place
// and the step.
struct SoundStepContext {
  Vector3P position{0, 0, 0};
  Vector3P speed{0, 0, 0};
  float obstruction = 1, occlusion = 1;
  bool inside = false;
  float deltaT = 0;
};

// The waves of one group, one slot per entry of the group when the holder
// was made, and the submix voice that mixes them.
class AbstractSoundsHolder : public RefCount {
public:
  // The parameters every holder's submix voice is set up with.
  static constexpr float VoiceParameters[6] = {0, 1, 100, 2000, 40, 6000};

  AbstractSoundsHolder(Transport *vehicle, int slots);
  // CleanUp.
  ~AbstractSoundsHolder() override;
  AbstractSoundsHolder(const AbstractSoundsHolder &) = delete;
  AbstractSoundsHolder &operator=(const AbstractSoundsHolder &) = delete;

  // Every wave leaves the submix and is stopped and released, the slots
  // go, the submix voice is released and the vehicle forgotten.
  void CleanUp();

  int SlotCount() const { return _waves.Size(); }
  AbstractWave *GetWave(int slot) const {
    return slot >= 0 && slot < _waves.Size() ? _waves[slot].GetRef() : nullptr;
  }
  SubmixVoice *GetVoice() const { return _voice.GetRef(); }

protected:
  // The wave of the slot (if any) leaves the submix, stops and goes.
  void ReleaseSlot(int slot);
  // The sums of the waves that play in one step.
  struct Mix {
    float loudness = 0, volume = 0;
    int count = 0;
    const float *cone = nullptr;
  };
  // The end of a step with playing waves: the voice reset, the cone turned
  // to the listener when outside, the voice set with the averages and each
  // wave's per-step update.
  void FinishMix(const Mix &mix, const SoundStepContext &step);

  Transport *_vehicle;
  Ref<SubmixVoice> _voice;
  RefArray<AbstractWave> _waves;
};

// The looping waves of one group of the type's "Sounds".
class SoundsHolder : public AbstractSoundsHolder {
public:
  using AbstractSoundsHolder::AbstractSoundsHolder;
  // Each entry plays while its expressions over the controllers give a
  // frequency and volume above 0.001 and it can be heard; its wave goes
  // otherwise.
  void Update(const SubmixGroup &group, const float *controllers, const SoundStepContext &step);
};

// The one-shot waves of one group of the type's "SoundEvents", and which
// entries this vehicle has started since their trigger last rose: the flag
// is the vehicle's own, so that vehicles of one type do not share it.
class SoundsEventHolder : public AbstractSoundsHolder {
public:
  SoundsEventHolder(Transport *vehicle, int slots);
  // An entry plays once each time its trigger rises above its limit; a
  // finished wave goes.
  void Update(const SubmixEventGroup &group, const float *controllers, const SoundStepContext &step);
  bool IsStarted(int slot) const { return slot >= 0 && slot < _started.Size() && _started[slot]; }

private:
  AutoArray<bool> _started;
};

// The engine start and stop sound: the wave that plays, the engine and
// listener states seen last, and the flags its wave's end sets.
class StartStopHolder : public RemoveLinks {
public:
  StartStopHolder() = default;
  // Lets go of the wave, its termination callback first.
  ~StartStopHolder() override;
  StartStopHolder(const StartStopHolder &) = delete;
  StartStopHolder &operator=(const StartStopHolder &) = delete;

  // The first call only remembers the states; later ones play the sound of
  // a changed engine state, or the other variant of the playing one when
  // the listener moved in or out, unless the engine is destroyed on a
  // vehicle that is no airplane; a finished wave goes.
  void Update(Transport &vehicle, float deltaT);
  // Lets go of the wave, its termination callback first.
  void ReleaseWave();

  AbstractWave *GetWave() const { return _wave.GetRef(); }
  bool IsInitialised() const { return _initialised; }
  bool IsFinished() const { return _finished; }
  bool IsPlaying() const { return _playing; }

private:
  // Plays the sound of the state; a switch of state starts it at 1 - t,
  // a listener change at t, t being the play position of the wave it
  // replaces (1 without one).
  void Play(Transport &vehicle, bool engineOff, bool inside, bool stateSwitch);
  static void OnWaveTerminated(AbstractWave *wave, RemoveLinks *holder);

  Ref<AbstractWave> _wave;
  bool _engineOff = true, _inside = false;
  bool _initialised = false, _finished = false, _playing = false;
  // The engine's hit point (-1 for none), looked up at the first call.
  int _hitEngine = -1;
};
