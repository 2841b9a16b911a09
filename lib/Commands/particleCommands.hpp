#pragma once
// The particle commands of scripts: "drop" creates one particle at once from
// a particle array; "setParticleParams", "setParticleRandom",
// "setParticleCircle" and "setDropInterval" configure a particle-source
// entity, which then emits on its own. Script vectors [x, y, z] (z up) are
// stored in engine order (x, z, y). A bad array raises the evaluator's
// DIM, TYPE or GEN error and leaves the source as it was: each parse fills
// fresh records, which replace the source's only when it succeeds.
#include "El/Evaluator/gameState.hpp"
#include "El/Evaluator/gameValue.hpp"

// "drop" ARRAY: parses the particle array with its position a script
// position (or a model point of its object) and creates the particle once
// its shape is loaded; nothing while the shape is still loading, or when the
// particle would start faster than the sources allow.
GameValue ParticleDrop(GameState *state, const GameValue &array);
// OBJECT "setParticleParams" ARRAY: the particle array, its position a
// model-space vector of the source (or of its object), becomes the source's
// parameters; the shape is requested without waiting.
GameValue ParticleSetParams(GameState *state, const GameValue &source, const GameValue &array);
// OBJECT "setParticleRandom" ARRAY: [life time, position, move velocity,
// rotation velocity, size coefficient, colour coefficient, random direction
// period, random direction intensity (, angle)] becomes the variance.
GameValue ParticleSetRandom(GameState *state, const GameValue &source, const GameValue &array);
// OBJECT "setParticleCircle" ARRAY: [radius, [vx, vy, vz]].
GameValue ParticleSetCircle(GameState *state, const GameValue &source, const GameValue &array);
// OBJECT "setDropInterval" SCALAR: the seconds between emissions (0, which
// stops the emission, for a value without a number); the time to the next
// emission is kept.
GameValue ParticleSetDropInterval(GameState *state, const GameValue &source, const GameValue &interval);
