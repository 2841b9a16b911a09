#pragma once
// Sound sets: sounds that are a list of alternatives, one of which is picked
// at random each time the sound plays (impact and fly-by sounds of
// ammunition, firing sounds of weapons, crash and voice sounds of entities).
// A set is loaded from one configuration array of pairs {name, weight},
// each name being another member of the same class that holds an ordinary
// sound array.
#include "El/ParamFile/paramFile.hpp"
#include "Es/Containers/array.hpp"
#include "lib/Engine/paramFileExt.hpp"

// One alternative of a set: the sound's parameters (file, volume, frequency,
// audible distance) and its weight. The weights of a set are not normalised.
struct SoundProbab : SoundPars {
  float probability = 0.0f;
};
using SoundProbabList = AutoArray<SoundProbab>;

// The one empty sound (no file), made on first use; callers treat it as
// silence.
const SoundPars &EmptySoundPars();

// Loads the set from the array member key of the class (member access: a
// missing key is reported and gives an empty set). Each whole pair {name,
// weight} adds one element whose parameters come from the class member of
// that name (a missing member is reported and leaves the element without a
// file); a trailing name without its weight adds nothing.
void LoadSoundProbabArray(SoundProbabList &set, const ParamEntryPtr &cls, const char *key);

// The element at which the random number, less the weights of the elements
// so far, first reaches 0 or below; the last element when it never does; the
// empty sound for an empty set.
const SoundPars &SelectSoundByProbability(const SoundProbabList &set, float random);

// Whether every sound of the set with a file is ready to play: each is opened
// in the sound scene and released at once; a sound that cannot be opened
// does not count, and without a sound scene none can.
bool AllSoundsReady(const SoundProbabList &set);
