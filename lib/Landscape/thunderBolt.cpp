#include "lib/Landscape/thunderBolt.hpp"

#include <cmath>

#include "El/Math/random.hpp"
#include "El/Math/scalarHelpers.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/dataFileNames.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/World/soundScene.hpp"
#include "lib/Entities/vehicleTypes.hpp"

// ---- ThunderboltPars ----

void ThunderboltPars::Load(const ParamEntry &cls) {
  const RString name = NormalizeModelName((cls >> "model")->GetValue());
  model = GShapes().New(name.Data() ? name.Data() : "", 0);
  // The bolt is drawn whole from its first level: every vertex gets the
  // same clip flags, stored once.
  model->MakeLevelsPermanent(false);
  if (model->NLevels() > 0) {
    ShapeUsedLock level(model, 0);
    if (level) {
      CondensedArray<uint32_t> &clip = level->ClipFlags();
      clip.SetCondensed(BoltClipFlags, clip.Size());
      level->RecalculateFaceFlags();
    }
  }
  [[maybe_unused]] bool far = LoadSoundPars(soundFar, *(cls >> "soundFar"));
  [[maybe_unused]] bool near = LoadSoundPars(soundNear, *(cls >> "soundNear"));
}

// ---- ThunderBolt ----

ThunderBolt::ThunderBolt(LODShapeWithShadow *model, const SoundPars &sound)
    : Entity(model, VehicleTypes().New(TypeName), CreateObjectId{}), _sound(sound) {}

ThunderBolt::~ThunderBolt() = default;

void ThunderBolt::Simulate(float deltaT, SimulationImportance precision) {
  // The flash starts in the first step whose phase lies in (0.25, 0.5) or
  // (0.75, 1).
  if (!_light && (RoundToInt(4 * _time - 0.5f) & 1) != 0) {
    _light = new LightPoint(FlashDiffuse, FlashAmbient);
    _light->SetBrightness(FlashBrightness);
    _light->SetPosition(Position());
    if (GScene) GScene->AddLight(_light);
  }
  const float a = 3 * deltaT;
  if (_light) {
    // A triangle wave that flickers three times over the bolt's life, fading
    // out with the phase; long steps see its mean.
    const float t = _time;
    const float c = 2 * (0.5f - std::fabs(3 * t - static_cast<float>(RoundToInt(3 * t - 0.5f)) - 0.5f));
    const float d = a < 1 ? a : 1;
    const float e = MaxFloat(0, c * (1 - d) + 0.5f * d) * (1 - t);
    _light->SetDiffuse(FlashDiffuse * e);
    _light->SetAmbient(FlashAmbient * e);
  }
  if (!_soundStarted) {
    // Played once, whether or not the sound could be opened.
    _soundStarted = true;
    if (GSoundScene) {
      const float frequency = _sound.freq * (0.95f + 0.1f * GRandGen.NextFloat());
      Ref<AbstractWave> wave = GSoundScene->OpenAndPlay(_sound.name.Data() ? _sound.name.Data() : "", nullptr, false,
                                                        Position(), VZero, _sound.vol, frequency, _sound.distance);
      if (wave) {
        GSoundScene->AdjustForSoundDelay(wave);
        GSoundScene->AddSound(wave);
      }
    }
  }
  _time += a;
  if (_time >= 1) SetDelete();
}
