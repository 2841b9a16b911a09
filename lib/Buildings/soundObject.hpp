#pragma once
// Spoken and attached sounds: a SoundObject plays one sound of "CfgSounds"
// for its owner (a speaking person, a trigger, a fountain, a script), follows
// its source, lets a speaking person move the lips, waits until the same
// person has finished its other speech and shows the sound's subtitles at
// their times. SoundOnVehicle carries one through the world and goes when
// its sound has ended. Main thread only.
#include <cstdint>

#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/lLinks.hpp"
#include "Es/Types/softLinks.hpp"
#include "lib/Entities/entity.hpp"
#include "lib/World/soundSystem.hpp"

class AIBrain;
class ParamEntry;

class SoundObject : public RemoveLLinks {
public:
  // One subtitle: its start (game time in ms; the largest value never
  // comes), its duration factor (-1 when not given) and its text.
  struct Title {
    int32_t start = 0;
    float factor = -1;
    RString text;
  };

  // The sound of the name for the source (null for none). A source person
  // with a brain makes the object wait for the person's other speech (it
  // joins the speaking list); otherwise the titles load at once. A
  // positional sound plays at the source, a repeating one until stopped.
  // Titles show within the title distance of the camera (0: everywhere);
  // a title speed that is not negative multiplies each title's factor.
  SoundObject(const RString &name, Object *source, bool positional, bool repeat, float titleDistance,
              float titleSpeed, Object *addressee);
  // The wave now playing stops for good.
  ~SoundObject() override;

  // The step with the source entity (null when it is gone): true while the
  // object still has something to do (a wave, or titles to show).
  bool Simulate(Object *source, float deltaT, int32_t importance);
  // The wave stops at the next step.
  void Stop() { _stop = true; }

  const RString &GetName() const { return _name; }
  bool IsPositional() const { return _positional; }
  bool IsRepeating() const { return _repeat; }
  float GetTitleDistance() const { return _titleDistance; }
  float GetTitleSpeed() const { return _titleSpeed; }
  AbstractWave *GetWave() const { return _wave.GetRef(); }
  bool IsWaitingForSpeaker() const { return _waitForSpeaker; }
  AIBrain *GetSpeaker() const;
  AIBrain *GetAddressee() const;
  const AutoArray<Title> &GetTitles() const { return _titles; }
  int GetNextTitle() const { return _nextTitle; }
  bool AreTitlesForced() const { return _forceTitles; }

private:
  void LoadTitles();
  void ReadTitles(const ParamEntry &array);
  bool OtherSpeechGoesOn() const;
  void ShowNextTitle(Object *source);
  void StartSound(Object *source);
  void StartLips(Object *source);

  WaveRef _wave;
  LLink<AIBrain> _speaker, _addressee;
  RString _name;
  bool _hasSource = false;
  bool _repeat = false;
  bool _stop = false;
  bool _waitForSpeaker = false;
  bool _forceTitles = false;
  bool _titlesStructured = false;
  bool _positional = false;
  bool _soundStarted = false;
  bool _lipsStarted = false;
  AutoArray<Title> _titles;
  int _nextTitle = 0;
  RString _titlesFont;
  float _titlesSize = 0;
  float _titleDistance = 0;
  float _titleSpeed = -1;
};

// The sound objects that wait for or belong to a speaker, oldest first
// (links of objects that went are null).
const AutoArray<LLink<SoundObject>> &SpeakingList();

// The game time (ms) at which a title the seconds after now starts: rounded
// to an integer and kept inside the 32-bit range; a time that is not a
// number never comes (the largest value).
int32_t TitleStartTime(int32_t now, float seconds);

// The entity that carries a SoundObject for the commands that play sounds
// and make units speak; it marks itself for deletion once its sound has
// ended (or its source has gone) and is never saved.
class SoundOnVehicle : public Entity {
public:
  // The sound of the name played once for the source (null for none).
  SoundOnVehicle(const RString &name, Object *source, bool positional, float titleDistance, float titleSpeed,
                 Object *addressee);
  ~SoundOnVehicle() override;

  size_t GetClassSize() const override { return sizeof(SoundOnVehicle); }
  bool HasNoShape() const override { return true; }
  bool MustBeSaved() const override { return false; }
  bool PrepareSimulation() override { return true; }
  void Simulate(float deltaT, SimulationImportance precision) override;

  SoundObject *GetSoundObject() const { return _sound.GetRef(); }
  Object *GetSource() const { return _source.GetLink(); }

private:
  SoftLink<Object, SoftLinkLocking::Explicit> _source;
  Ref<SoundObject> _sound;
};
