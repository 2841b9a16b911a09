#pragma once
// The sound scene: the one object through which game code opens, plays and
// keeps sounds. Waves come from the audio back end (GSoundSystem); every
// frame the scene chooses which positional waves play, accommodates the
// loudness the listener hears, fades the music, effects and radio volumes,
// runs the ear-ringing (whistle) after deafening sounds and keeps the
// ambient sounds the world feeds it per slot. It also answers the
// audibility and sound-delay rules callers use before they make a sound.
// Where no sound is ever played (the converter) GSoundScene stays null and
// every caller skips the call.
#include <cstdint>
#include <deque>

#include "El/Math/math3dP.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Containers/refArray.hpp"
#include "Es/Types/links.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/World/soundSystem.hpp"

class Object;

// Source positions of the scene's assertions.
namespace SoundSceneSource {
constexpr const char *File = "lib/soundScene";
constexpr int EmptyLinkLine = 0;
constexpr const char *EmptyLinkExpression = "wave";
constexpr int LowCaseLine = 0;
constexpr const char *LowCaseExpression = "pars.name.IsLowCase()";
} // namespace SoundSceneSource

// The game time in ms that lies the seconds after now: the seconds times
// 1000 rounded to the nearest integer. Seconds that are not finite count as
// 0; a time beyond the 32-bit range stops at its ends (the largest one means
// never).
int32_t TimeAfterSeconds(int32_t now, float seconds);

// The shared record of the loudness the listener heard in the last frames.
class LoudnessHistory {
public:
  static constexpr int MaxEntries = 500;
  static constexpr float MaxAge = 2.5f;

  // Adds a new entry, trims, ages every entry and trims again.
  void Add(float value, float frameTime);
  // The largest value kept, at least 1e-20.
  float Max() const;
  int Size() const { return int(_entries.size()); }
  float OldestAge() const { return _entries.empty() ? 0.0f : _entries.front().age; }
  void Clear() { _entries.clear(); }

private:
  void Trim();
  struct Entry {
    float value, age;
  };
  std::deque<Entry> _entries; // oldest first
};

// The one history all scenes share, made on first use.
LoudnessHistory &SharedLoudnessHistory();

class SoundScene {
public:
  static constexpr float MinLoudness = 0.00007f;
  static constexpr int MaxPlaying = 16;
  static constexpr float MinGain = 1.0f / 256, MaxGain = 4.0f;

  // Reads the whistle from "CfgWhistleSound" of the global configuration.
  SoundScene();
  SoundScene(const SoundScene &) = delete;
  SoundScene &operator=(const SoundScene &) = delete;
  virtual ~SoundScene();

  // Ends every ambient, kept and music wave and the whistle, and sets the
  // volumes to their start values (music 0.5, effects and radio 1).
  void Reset();
  // Stops and releases every ambient and kept wave (the music stays); the
  // world asks it after its entities unloaded their own sounds.
  void ReleaseAllSounds();

  // ---- opening ----
  // A wave linked into the scene's positional or non-positional list, with
  // its maximum distance and accommodation set; not started. Null when the
  // back end cannot make it.
  Ref<AbstractWave> OpenSound(const char *name, bool positional, bool accommodate, float distance);
  // A repeating positional wave at the position, with the world's
  // obstruction between the source and the listener; the scene starts it
  // once it is loud enough.
  Ref<AbstractWave> OpenPositional(const char *name, Object *source, bool inside, const Vector3P &position,
                                   const Vector3P &velocity, float volume, float frequency, float distance);
  // As OpenPositional, played once.
  virtual Ref<AbstractWave> OpenAndPlay(const char *name, Object *source, bool inside, const Vector3P &position,
                                        const Vector3P &velocity, float volume, float frequency, float distance);
  // As OpenPositional without the obstruction.
  Ref<AbstractWave> OpenPositionalPlain(const char *name, const Vector3P &position, const Vector3P &velocity,
                                        float volume, float frequency, float distance);
  // A non-positional wave played once; accommodated waves hear the
  // listener's obstruction.
  Ref<AbstractWave> OpenAndPlayOnce2D(const char *name, float volume, float frequency, bool accommodate);
  Ref<AbstractWave> Open2D(const char *name, float volume, float frequency, bool accommodate);
  Ref<AbstractWave> OpenFromStream(WaveStream *stream);
  // A silent wave of that length; null without a back end.
  Ref<AbstractWave> OpenPause(float seconds);
  // Keeps the wave until it reports IsTerminated; null is ignored.
  virtual void AddSound(AbstractWave *wave);
  // Puts the wave into the slot; the wave it held before is terminated.
  static void AssignWave(WaveRef &slot, AbstractWave *wave);

  // ---- music ----
  void StartMusic(const SoundPars &pars, float startTime);
  void StopMusic() { _music.StopAndFree(); }
  AbstractWave *GetMusic() const { return _music.GetRef(); }

  // ---- volumes, faded over the seconds on the game clock ----
  void SetMusicVolume(float volume, float seconds) { _musicVolume.Set(volume, seconds); }
  void SetEffectsVolume(float volume, float seconds) { _effectsVolume.Set(volume, seconds); }
  void SetRadioVolume(float volume, float seconds) { _radioVolume.Set(volume, seconds); }
  // The targets, also during a fade.
  float GetMusicVolume() const { return _musicVolume.target; }
  float GetEffectsVolume() const { return _effectsVolume.target; }
  float GetRadioVolume() const { return _radioVolume.target; }
  // The volumes now, and the game times (ms) at which the targets are
  // reached.
  float GetMusicVolumeNow() const { return _musicVolume.current; }
  float GetEffectsVolumeNow() const { return _effectsVolume.current; }
  float GetRadioVolumeNow() const { return _radioVolume.current; }
  // The factor of spoken words (speech and the network voice): they are
  // heard at the radio volume.
  float GetSpeechVolumeFactor() const { return _radioVolume.current; }
  int32_t GetMusicVolumeTime() const { return _musicVolume.targetTime; }
  int32_t GetEffectsVolumeTime() const { return _effectsVolume.targetTime; }
  int32_t GetRadioVolumeTime() const { return _radioVolume.targetTime; }

  // ---- time, audibility, delay ----
  // The scene time in ms; it does not run while the scene is paused.
  int32_t GetTime() const { return _time; }
  // Whether the back end expects a sound of that volume at the position to
  // be heard (callers pass kind 0).
  bool CanBeAudible(int kind, const Vector3P &position, float volume) const;
  // Whether the listener is nearer to the position than the distance.
  bool IsWithinDistance(const Vector3P &position, float distance) const;
  // Delays the wave by the time its sound travels to the camera, less half
  // a frame.
  virtual void AdjustForSoundDelay(AbstractWave *wave);

  // ---- ambient slots ----
  void SetAmbientSound(int slot, const SoundPars &pars, float volume, float obstruction, float occlusion);
  void SetAmbientSoundPositional(int slot, const SoundPars &pars, const Vector3P &position, float volume,
                                 float obstruction, float occlusion);
  // Lets go (without terminating) the waves of the slots from count on.
  void TrimAmbientSounds(int count);
  AbstractWave *GetAmbientSound(int slot) const;
  AbstractWave *GetAmbientSoundPositional(int slot) const;

  // ---- the frame step ----
  void AdvanceAll(float frameTime, bool paused, bool quiet);
  // Steps the whistle: a trigger starts it unless it runs or the camera's
  // unit sits in a vehicle; silence stops its wave.
  void UpdateWhistle(bool trigger, bool silence);
  bool IsWhistleActive() const { return _whistleActive; }
  float GetWhistleFactor() const { return _whistleFactor; }
  AbstractWave *GetWhistleWave() const { return _whistleWave.GetRef(); }
  // Whether the wave deafens a listener at the position.
  static bool IsInWhistleZone(const AbstractWave *wave, const Vector3P &listener);

  float GetGain() const { return _gain; }
  float GetAudibilityThreshold() const { return _audibilityThreshold; }
  int KeptSoundCount() const { return _keptSounds.Size(); }

private:
  // A volume that moves to its target by its target time.
  struct FadingVolume {
    float current = 1, target = 1;
    int32_t targetTime = 0;
    void Set(float value, float seconds);
    void Reset(float value);
    void Move(float frameTime, int32_t now);
  };
  // The factor accommodated waves get.
  float Accommodation() const { return _gain * _effectsVolume.current * _globalCoef; }
  void Accommodate(AbstractWave *wave) const;
  void AccommodateGain(float total, float frameTime);
  void ReleaseAll();

  RefArray<AbstractWave> _keptSounds;
  AutoArray<TLink<AbstractWave>> _waves2D, _waves3D;
  WaveRef _music;
  float _musicParVolume = 1, _musicFrequency = 1;
  int32_t _time = 0;

  SoundPars _whistlePars;
  float _whistleDownTime = 0, _whistleSilentTime = 0, _whistleUpTime = 0;
  int32_t _whistleDownEnd = 0, _whistleSilentEnd = 0, _whistleUpEnd = 0;
  float _whistleFactor = 1;
  bool _whistleActive = false, _whistleTimesPending = false;
  WaveRef _whistleWave;

  FadingVolume _musicVolume, _effectsVolume, _radioVolume;
  float _globalCoef = 1;
  AutoArray<WaveRef> _ambient, _ambientPositional;
  float _gain = 1;
  float _audibilityThreshold = MinLoudness;
};

// The sound scene of the world; null while there is none.
extern SoundScene *GSoundScene;
