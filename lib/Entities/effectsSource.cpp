/*
 * Remembers what a source was built from and records each step's figures, counting the steps since
 * Init.
 */
#include "lib/Entities/effectsSource.hpp"


void EffectsSource::Init(const ParamEntryPtr &cls, Entity *owner, int32_t kind) {
  _class = cls;
  _owner = owner;
  _kind = kind;
  _steps = 0;
}

void EffectsSource::Simulate(float deltaT, float intensity, bool burning) {
  ++_steps;
  _lastIntensity = intensity;
  _lastBurning = burning;
}
