// Test doubles shared by the projectile tests: a landscape that records the
// hits projectiles hand to it.
#pragma once

#include <vector>

#include "lib/Entities/ammoType.hpp"
#include "lib/Landscape/landscape.hpp"

namespace shottest {

// One hit handed to the landscape.
struct RecordedHit {
  EntityAI *shooter;
  Shot *shot;
  Object *surface;
  ShotHitInfo info;
  Object *hitObject;
  int component;
  float energy, coefficient;
};

class HitRecordingLandscape : public Landscape {
public:
  using Landscape::Landscape;
  void ApplyShotHit(EntityAI *shooter, Shot *shot, Object *surface, const HitInfo &info, Object *hitObject,
                    int component, float energy, float coefficient) override {
    hits.push_back(RecordedHit{shooter, shot, surface, info, hitObject, component, energy, coefficient});
  }
  std::vector<RecordedHit> hits;
};

} // namespace shottest
