#pragma once
// The environment measured around a position (rain, night, meadow, trees,
// hills, houses, wind, forest, dead bodies, sea), expressions over it that
// read only the variables they name, the removal chance of an ambient
// creature, the weighted choices of species and random sounds, and the
// search for the best places by an expression.
#include <cstdint>

#include "El/Math/random.hpp"
#include "El/SimpleExpression/simpleExpression.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "El/Math/math3dP.hpp"

// Set by the script command enableEnvironment to the negation of its
// operand; cleared at every mission start.
extern bool GDisableEnvironment;
// The cheat that multiplies every area's budget by ten.
extern bool GALotOfLife;

// The environment variables, in the order of the names expressions use.
namespace EnvVar {
enum : int { Rain, Night, Meadow, Trees, Hills, Houses, Windy, Forest, DeadBody, Sea, Count };
}
constexpr int NEnvVariables = EnvVar::Count;
// The names of the variables, indexed by EnvVar.
extern const RString EnvVariableNames[NEnvVariables];

// "Hills" from a terrain height: 0 below 160 m, 1 above 400 m, linear between.
float HillsFromHeight(float height);
// "Windy" from the wind vector: its length × 0.05, at most 1; 0 for a
// vector too short to measure.
float WindyFromWind(const Vector3P &wind);

// Computes the listed variables at the position into values (the others
// keep what they held). Without a landscape the landscape's variables are 0.
void EvaluateEnvVariables(float (&values)[NEnvVariables], const Vector3P &position, const int32_t *indices,
                          int count);

// An expression over the environment variables, compiled once.
class AmbientExpression {
public:
  // Compiles the text; false when it does not compile (it then evaluates
  // to 0). The context names the entry in the report "Bad expression in %s".
  bool Compile(const RString &text, const char *context);
  // The value over variables already computed; 0 for an empty program.
  float Evaluate(const float (&values)[NEnvVariables]) const;
  // Computes its own variables at the position, then the value.
  float EvaluateAt(const Vector3P &position) const;
  const AutoArray<int32_t> &GetUsed() const { return _code._inputsUsed; }
  bool IsValid() const { return _valid; }

private:
  ExpressionCode _code;
  bool _valid = false;
};

// Adds the indices to the set, skipping those it holds already.
void AddVariables(AutoArray<int32_t> &set, const AutoArray<int32_t> &indices);

// The chance that a creature at the horizontal distance from the area's
// centre leaves now, for an area of the radius whose creatures cost cost
// and exceed the budget by overBudget. Far creatures go first; 1 for all
// when the whole cost is over budget. A budget below 0 (excess above the
// cost) gives 1, no cost gives 0, and the answer is always within [0, 1].
float AmbientRemoveProbability(float overBudget, float cost, float distance, float radius);

// The weighted choice: r is drawn in [0, 1); every weight but the last is
// taken from it in turn and the first that brings it to 0 or below is
// chosen, else the last. -1 for no weights.
int ChooseWeighted(float r, const float *weights, int count);

// A place the best-places search found, with the expression's value there.
struct BestPlace {
  Vector3P position{0, 0, 0};
  float value = 0;
};

// The search limit: more samples than this answer false with a report.
constexpr double MaxBestPlaceSamples = 1000000.0;

// Draws (2 × radius / precision)² points in the square around the centre,
// keeps those inside the circle with the expression's value there, highest
// first. False for a radius or precision of 0 or less, a value that is not
// finite, a text that does not compile, or too many samples (reported).
bool SelectBestPlaces(AutoArray<BestPlace> &places, const Vector3P &centre, float radius, const RString &expression,
                      float precision, RandomGenerator &random);
