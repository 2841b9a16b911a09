#pragma once
// An entity standing at a fixed place that plays a dynamic sound there, in
// the least form the landscape's world sounds need: it keeps the name of its
// sound and its position. The sound subsystem gives it its voice.

#include "Es/Strings/rString.hpp"
#include "lib/Entities/entity.hpp"

class DynSoundSource : public Entity {
public:
  // A source of the dynamic sound of that name, of the internal type
  // "#dynamicsound", without a model.
  explicit DynSoundSource(const RString &sound);

  size_t GetClassSize() const override { return sizeof(DynSoundSource); }
  // The name of the dynamic sound it plays.
  const RString &GetSoundName() const { return _sound; }

private:
  RString _sound;
};
