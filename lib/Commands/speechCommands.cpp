// Spoken sounds of objects and the camera target.
#include "lib/Commands/speechCommands.hpp"

#include <cmath>

#include "lib/Buildings/cameraHolder.hpp"
#include "lib/Buildings/soundObject.hpp"
#include "lib/Commands/gameSharedOperations.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/World/world.hpp"

namespace speechcmd {

// How the sound is placed: as say decides, always flat or always
// positional.
enum class SayMode { ByCameraEffect, Flat, Positional };

constexpr float DefaultTitlesDistance = 100.0f;
constexpr float DefaultSpeed = 1.0f;

// The damage test, and for an AI entity also its dead flag.
bool IsDestroyedSpeaker(const Object &speaker) {
  if (const EntityAI *entity = CastToEntityAI(&speaker)) return entity->IsDestroyedAI();
  return speaker.IsDestroyed();
}

// The speaker operand: an object, or [speaker, addressee].
bool ReadSpeaker(GameState *state, const GameValue &value, Object *&speaker, Object *&addressee) {
  if (value.GetType() != GameArray) {
    speaker = GetValueObject(value);
    return true;
  }
  const GameArrayType &array = value.GetArray();
  if (!CheckArraySize(state, array, 2)) return false;
  if (!CheckType(state, array[0], GameObject) || !CheckType(state, array[1], GameObject)) return false;
  speaker = GetValueObject(array[0]);
  addressee = GetValueObject(array[1]);
  return true;
}

// The sound operand: a name, or [name, titles distance] or [name, titles
// distance, speed], checked from the last element to the first.
bool ReadSound(GameState *state, const GameValue &value, RString &name, float &distance, float &speed) {
  if (value.GetType() != GameArray) {
    name = value.GetString();
    return true;
  }
  const GameArrayType &array = value.GetArray();
  if (array.Size() != 2 && array.Size() != 3) {
    state->SetError(EvalDim, array.Size(), 2);
    return false;
  }
  if (array.Size() == 3) {
    if (!CheckType(state, array[2], GameScalar)) return false;
    speed = array[2].GetScalar();
  }
  if (!CheckType(state, array[1], GameScalar)) return false;
  distance = array[1].GetScalar();
  if (!CheckType(state, array[0], GameString)) return false;
  name = array[0].GetString();
  return true;
}

GameValue Say(GameState *state, const GameValue &speakerValue, const GameValue &soundValue, SayMode mode) {
  Object *speaker = nullptr, *addressee = nullptr;
  if (!ReadSpeaker(state, speakerValue, speaker, addressee)) return GameValue();
  RString name;
  float distance = DefaultTitlesDistance, speed = DefaultSpeed;
  if (!ReadSound(state, soundValue, name, distance, speed)) return GameValue();
  // A distance or speed that is no number gives no sound.
  if (!std::isfinite(distance) || !std::isfinite(speed)) return GameValue();
  if (!speaker || IsDestroyedSpeaker(*speaker) || !GWorld) return GameValue();
  bool positional = mode == SayMode::Positional;
  if (mode == SayMode::ByCameraEffect) positional = GWorld->GetCameraEffect() == nullptr;
  Ref<SoundOnVehicle> sound = new SoundOnVehicle(name, speaker, positional, distance, speed, addressee);
  sound->SetPosition(speaker->GetPosition());
  GWorld->InsertEntity(sound);
  return GameValue();
}

} // namespace speechcmd

GameValue ObjSay(GameState *state, const GameValue &speaker, const GameValue &sound) {
  return speechcmd::Say(state, speaker, sound, speechcmd::SayMode::ByCameraEffect);
}

GameValue ObjSay2D(GameState *state, const GameValue &speaker, const GameValue &sound) {
  return speechcmd::Say(state, speaker, sound, speechcmd::SayMode::Flat);
}

GameValue ObjSay3D(GameState *state, const GameValue &speaker, const GameValue &sound) {
  return speechcmd::Say(state, speaker, sound, speechcmd::SayMode::Positional);
}

GameValue CamGetTargetObj(GameState *, const GameValue &camera) {
  CameraHolder *holder = AsCameraHolder(GetValueObject(camera));
  if (!holder) return GameValue();
  return CreateGameObject(holder->GetSetPars()._target.GetObject());
}
