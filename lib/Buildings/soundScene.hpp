#pragma once
// The sound scene as the world objects see it: one-shot sounds opened and
// played at a position, shifted by the time sound takes to reach the
// listener, and held by the scene until they end. The sound subsystem
// implements it; where no sound is ever played (the converter) GSoundScene
// stays null and every caller skips the call.
#include "El/Math/math3dP.hpp"
#include "Es/Types/refCount.hpp"

// A playing sound.
class AbstractWave : public RefCount {};

class SoundScene {
public:
  SoundScene() = default;
  SoundScene(const SoundScene &) = delete;
  SoundScene &operator=(const SoundScene &) = delete;
  virtual ~SoundScene() = default;

  // Opens the sound file and starts it at the position; null when it cannot
  // be opened.
  virtual Ref<AbstractWave> OpenAndPlay(const char *name, const Vector3P &position, const Vector3P &velocity,
                                        float volume, float frequency, float distance) = 0;
  // Delays the sound by the time it travels from its position to the
  // listener.
  virtual void AdjustForSoundDelay(AbstractWave *wave) = 0;
  // The scene holds the sound until it ends.
  virtual void AddSound(AbstractWave *wave) = 0;
};

// The sound scene of the world; null while there is none.
extern SoundScene *GSoundScene;
