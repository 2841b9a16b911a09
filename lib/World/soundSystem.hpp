#pragma once
// The audio back end as the engine sees it: the waves it makes and the
// system that makes them, mixes them and places the listener. The concrete
// back end lives with the platform; where none exists (the converter)
// GSoundSystem stays null and nothing that plays a sound runs.
#include <cstdint>

#include "El/Math/math3dP.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/links.hpp"
#include "Es/Types/refCount.hpp"

class WaveStream;
class QFBank;

// One sound made by the back end. Counted, and a target of weak links (the
// sound scene's lists). The operations below are those the sound scene and
// the sound sources call; the ones with a body answer for a back end that
// has nothing better to say.
class AbstractWave : public RemoveLinks {
public:
  // The kinds SetKind marks.
  static constexpr int KindRadio = 1;
  static constexpr int KindMusic = 2;

  explicit AbstractWave(const RString &name = RString()) : _name(name) {}
  ~AbstractWave() override = default;

  const RString &Name() const { return _name; }
  // Interface sounds keep playing while the scene is paused.
  bool PlaysWhilePaused() const { return _playWhilePaused; }
  void SetPlayWhilePaused(bool on) { _playWhilePaused = on; }

  // How many times to play; a new wave repeats until stopped, 1 plays once.
  virtual void Repeat(int count) = 0;
  // Starts or resumes.
  virtual void Play() = 0;
  // Stops, keeping the play position.
  virtual void Stop() = 0;
  // Stops for good; called before the last reference is dropped.
  virtual void Terminate() {}
  // Lets a repeating wave end after its current pass.
  virtual void LastLoop() = 0;
  // Plays the sound again from its start; a back end that cannot seek
  // leaves it where it is.
  virtual void Restart() {}
  // A muted wave is never chosen to play.
  virtual bool IsMuted() const = 0;
  // Moves the play position without playing; a negative value delays the
  // start.
  virtual void Skip(float seconds) = 0;
  // The per-frame advance of a non-positional wave.
  virtual void Advance(float seconds) = 0;
  // Whether the wave may be dropped.
  virtual bool IsTerminated() const { return true; }
  virtual bool IsStopped() const = 0;
  // Played to its end.
  virtual bool IsFinished() const = 0;
  virtual float GetVolume() const = 0;
  // A negative frequency keeps the current one.
  virtual void SetVolume(float volume, float frequency, bool immediate) = 0;
  virtual void SetMaxDistance(float distance) {}
  virtual float GetMaxDistance() const { return 0; }
  // The ear-ringing factor of the scene (1 = no effect).
  virtual void SetVolumeAdjust(float factor, bool immediate) {}
  // A wave may deafen a listener inside a sphere around it.
  virtual bool IsWhistleSource() const { return false; }
  virtual void SetWhistleSource(bool on, const Vector3P &center, float radius) {}
  virtual Vector3P GetWhistleCentre() const { return VZero; }
  virtual float GetWhistleRadius() const { return 0; }
  // The two attenuation factors of the world's obstruction query.
  virtual void SetObstruction(float first, float second, float time) = 0;
  virtual void SetAccommodation(float factor) = 0;
  virtual void EnableAccommodation(bool on) = 0;
  virtual bool IsAccommodationEnabled() const = 0;
  // Marks a hit sound (called with 1).
  virtual void SetHitSound(int value) {}
  virtual void SetKind(int kind) = 0;
  virtual int GetKind() const = 0;
  virtual void SetPosition(const Vector3P &position, const Vector3P &velocity, bool immediate) = 0;
  virtual Vector3P GetPosition() const = 0;
  // The loudness at the listener.
  virtual float GetLoudness() const { return 1.0f; }
  virtual void SetMode(int mode, float value) = 0;
  virtual bool IsPlaying() const = 0;
  // Loaded far enough to start at once (a speaking face waits for it).
  virtual bool IsReady() const { return true; }
  // The positive divisor that turns a non-positional wave's volume into its
  // loudness.
  virtual float GetLoudnessScale() const = 0;

  // ---- spoken words (the radio) ----
  // What a wave calls when it starts to play, with the context it was
  // given; the back end calls NotifyPlayStarted then.
  using PlayCallback = void (*)(AbstractWave *wave, RefCount *context);
  void SetOnPlay(PlayCallback callback, RefCount *context) {
    _onPlay = callback;
    _onPlayContext = context;
  }
  void NotifyPlayStarted() {
    if (_onPlay) _onPlay(this, _onPlayContext.GetRef());
  }
  // Plays after the wave given and everything queued behind it.
  virtual void Queue(AbstractWave *after) {}
  // The radio's band-limited sound.
  virtual void SetRadioEffect(bool on) {}
  // The kind of speech: 0 a word spoken at its speaker, 1 a word over the
  // radio.
  virtual void SetSpeechKind(int kind) {}
  // The further setting of a spoken word: 1 for a word at its speaker, 1.0
  // for a word over the radio.
  virtual void SetSpeechSetting(float value) {}
  // The length of the sound in seconds; 0 while unknown.
  virtual float GetLength() const { return 0; }
  // Takes over settings changed since the last update.
  virtual void Update() {}

  // ---- waves mixed through a submix voice (the vehicles' sound sets) ----
  // Where the wave is in its sound, 0 at the start and 1 at the end.
  virtual float GetPlayPosition() const { return 0; }
  virtual void SetPlayPosition(float position) {}
  // Heard at its position (true) or as a sound at the listener's head.
  virtual void SetPositional(bool positional) {}
  // The per-step update of a mixed wave: its own rate times the step,
  // passed through its conversion and set back.
  virtual void StepRate(float deltaT) {}
  // What the back end calls once the wave has ended, with the object it
  // was given. The wave holds only a weak link to that object: a callback
  // whose object is gone is not called, and the object lets go of the
  // callback when it lets go of the wave.
  using TerminateCallback = void (*)(AbstractWave *wave, RemoveLinks *context);
  void SetOnTerminate(TerminateCallback callback, RemoveLinks *context) {
    _onTerminate = callback;
    _onTerminateContext = context;
  }
  void ClearOnTerminate() { SetOnTerminate(nullptr, nullptr); }
  bool HasOnTerminate() const { return _onTerminate && _onTerminateContext.NotNull(); }
  void NotifyTerminated() {
    if (_onTerminate && _onTerminateContext.NotNull()) _onTerminate(this, _onTerminateContext.GetLink());
  }

protected:
  RString _name;
  bool _playWhilePaused = false;
  PlayCallback _onPlay = nullptr;
  Ref<RefCount> _onPlayContext;
  TerminateCallback _onTerminate = nullptr;
  TLink<RemoveLinks> _onTerminateContext;
  // For the back end's own use.
  Ref<RefCount> _backEndData[2];
  int32_t _backEndValues[2] = {0, 0};
};

// A slot that owns a wave.
class WaveRef : public Ref<AbstractWave> {
public:
  using Ref<AbstractWave>::Ref;
  using Ref<AbstractWave>::operator=;
  // Terminates the wave (if any) and lets it go.
  void StopAndFree() {
    if (AbstractWave *wave = GetRef()) wave->Terminate();
    Free();
  }
};

// A voice that mixes a group of waves into one sound: the group is placed,
// moved and given its loudness and volume as one source, and a cone shapes
// it towards the listener.
class SubmixVoice : public RefCount {
public:
  virtual void AddWave(AbstractWave *wave) = 0;
  virtual void RemoveWave(AbstractWave *wave) = 0;
  // Starts the settings of a new step.
  virtual void Reset() = 0;
  virtual void Set(bool positional, const Vector3P &position, const Vector3P &velocity, float loudness,
                   float volume) = 0;
  // The cone (inner angle, outer angle, inner volume, outer volume) of a
  // source at the position facing the direction, seen from the listener.
  virtual void UpdateCone(const float cone[4], const Vector3P &position, const Vector3P &direction) = 0;
};

// The audio back end.
class SoundSystem {
public:
  SoundSystem() = default;
  SoundSystem(const SoundSystem &) = delete;
  SoundSystem &operator=(const SoundSystem &) = delete;
  virtual ~SoundSystem() = default;

  // The sound system's own clock (ms); it runs on while the world is
  // paused or sped up.
  virtual int32_t GetCurrentTimeMs() const { return 0; }

  // The length of the sound file in seconds.
  virtual float GetWaveDuration(const char *name) = 0;
  // A wave playing a decoded stream; null when it cannot be made.
  virtual Ref<AbstractWave> CreateWaveFromStream(WaveStream *stream) = 0;
  // The loudness at the listener that a sound of that volume at that
  // position would have at the accommodation.
  virtual float EstimateLoudness(int kind, const Vector3P &position, float volume, float accommodation) = 0;
  // A wave of the sound file; null when it cannot be made. A plain wave is
  // neither positional nor accommodated.
  virtual Ref<AbstractWave> CreateWave(const char *name, bool positional, bool plain) = 0;
  virtual void SetListener(const Vector3P &position, const Vector3P &velocity, const Vector3P &direction,
                           const Vector3P &up) = 0;
  virtual void GetListenerPosition(Vector3P &position) const = 0;
  // Called once after each sound step.
  virtual void Commit() = 0;
  // Drops what the back end caches from the archive bank; null: from none.
  virtual void FlushBank(QFBank *bank) = 0;
  // A wave of silence of that length (queued between spoken words); null
  // when the back end makes none.
  virtual Ref<AbstractWave> CreatePauseWave(float seconds) { return Ref<AbstractWave>(); }
  // A submix voice set up with the six mixing parameters; null when the
  // back end mixes no groups.
  virtual Ref<SubmixVoice> CreateSubmixVoice(float p0, float p1, float p2, float p3, float p4, float p5) {
    return Ref<SubmixVoice>();
  }

  // ---- the audio settings of the option screens ----
  // The music (CD), effects (wave) and speech volumes, 0 .. 10, with their
  // defaults; a back end without them answers 0 and keeps nothing.
  virtual float GetCDVolume() const { return 0; }
  virtual void SetCDVolume(float volume) {}
  virtual float GetDefaultCDVolume() const { return 0; }
  virtual float GetWaveVolume() const { return 0; }
  virtual void SetWaveVolume(float volume) {}
  virtual float GetDefaultWaveVolume() const { return 0; }
  virtual float GetSpeechVolume() const { return 0; }
  virtual void SetSpeechVolume(float volume) {}
  virtual float GetDefaultSpeechVolume() const { return 0; }
  // Called after each volume write, and when an audio settings screen
  // closes by OK or Cancel.
  virtual void AfterVolumeChange() {}
  virtual void EndVolumeChanges() {}
  // Two on/off features of the back end: their state, the write (answers
  // whether the back end took it), the default and whether a change takes
  // effect without a restart. Off and refused without a back end that has
  // them.
  virtual bool GetSwitchA() const { return false; }
  virtual bool SetSwitchA(bool on) { return false; }
  virtual bool GetDefaultSwitchA() const { return false; }
  virtual bool CanChangeSwitchALive() const { return true; }
  virtual bool GetSwitchB() const { return false; }
  virtual bool SetSwitchB(bool on) { return false; }
  virtual bool GetDefaultSwitchB() const { return false; }
  virtual bool CanChangeSwitchBLive() const { return true; }
};

// The audio back end; null where there is none.
extern SoundSystem *GSoundSystem;
