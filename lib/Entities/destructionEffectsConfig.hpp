#pragma once
// The destruction effects a type or a hit point declares in its class
// "DestructionEffects": one record per class entry, base classes included.
// The records keep the entry's class; the effects read their figures from it
// when they come.
#include "El/ParamFile/paramFile.hpp"
#include "Es/Containers/array.hpp"

struct DestructionEffectRecord {
  ParamEntryPtr cls;
  const char *GetName() const { return cls ? cls->GetName().Data() : ""; }
};

// Replaces out with one record per class of the owner's "DestructionEffects";
// false (and out empty) when the owner has no such class.
bool LoadDestructionEffects(const ParamEntry &owner, AutoArray<DestructionEffectRecord> &out);
