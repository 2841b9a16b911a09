#pragma once
// The effects an entity runs from a configuration class of its type (the
// fire and smoke of a fireplace): built from the class with the kind of
// effect values its expressions see, and stepped with an intensity and
// whether the source burns. The cloudlets, lights and sounds of the
// effects come with the effects subsystem; until then a source keeps the
// class it was built from and its last step.
#include <cstdint>

#include "El/ParamFile/paramFile.hpp"

class Entity;

class EffectsSource {
public:
  // Built from the class (may be null: no effects) for the owner, with the
  // kind of effect values.
  void Init(const ParamEntryPtr &cls, Entity *owner, int32_t kind);
  // One step of deltaT seconds; the effects show fire only while burning.
  void Simulate(float deltaT, float intensity, bool burning);

  const ParamEntryPtr &GetClass() const { return _class; }
  Entity *GetOwner() const { return _owner; }
  int32_t GetKind() const { return _kind; }
  // The steps taken, and the figures of the last one.
  int32_t GetSteps() const { return _steps; }
  float GetLastIntensity() const { return _lastIntensity; }
  bool GetLastBurning() const { return _lastBurning; }

private:
  ParamEntryPtr _class;
  // The owner keeps the source as a member, so it outlives the source.
  Entity *_owner = nullptr;
  int32_t _kind = 0;
  int32_t _steps = 0;
  float _lastIntensity = 0;
  bool _lastBurning = false;
};
