#pragma once
// Lightning: the two kinds the weather strikes with (a bolt model and the
// thunder heard from near and far), and the bolt itself, a short-lived
// entity that flashes a point light for a third of a second and plays its
// thunder once.
#include <cstdint>

#include "El/Math/color.hpp"
#include "lib/Entities/entity.hpp"
#include "lib/Scene/lights.hpp"
#include "lib/Engine/paramFileExt.hpp"

class ParamEntry;

// One kind of lightning, read from "ThunderboltNorm" or "ThunderboltHeavy".
struct ThunderboltPars {
  // The clip flags every vertex of the bolt's first level gets.
  static constexpr uint32_t BoltClipFlags = 0x803D;

  Ref<LODShapeWithShadow> model;
  // Thunder heard from more than 1000 m, and from 1000 m or less.
  SoundPars soundFar, soundNear;

  // Reads "model" (through the shape bank, its levels made permanent and
  // the first one's clip flags condensed), "soundFar" and "soundNear".
  void Load(const ParamEntry &cls);
};

class ThunderBolt : public Entity {
public:
  // The entity type the bolts are made with.
  static constexpr const char *TypeName = "#thunderbolt";
  static constexpr Color FlashDiffuse{1, 1, 2, 1};
  static constexpr Color FlashAmbient{0.5f, 0.5f, 1, 1};
  static constexpr float FlashBrightness = 50000.0f;

  ThunderBolt(LODShapeWithShadow *model, const SoundPars &sound);
  ~ThunderBolt() override;

  // Flashes, plays the thunder on the first step, and ends the bolt once
  // its phase reaches 1 (a third of a second).
  void Simulate(float deltaT, SimulationImportance precision) override;

  float GetPhase() const { return _time; }
  bool IsSoundStarted() const { return _soundStarted; }
  LightPoint *GetLight() const { return _light; }
  const SoundPars &GetSound() const { return _sound; }

private:
  SoundPars _sound;
  bool _soundStarted = false;
  float _time = 0;
  Ref<LightPoint> _light;
};
