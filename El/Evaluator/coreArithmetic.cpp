// Core commands on numbers and booleans: arithmetic, comparison, logic,
// mathematics and the constants. Numbers are 32-bit floats; operands are
// widened to double, the operation done there and the result rounded back.
#include <cmath>

#include "El/Evaluator/coreCommands.hpp"
#include "El/Math/random.hpp"
#include "Es/Strings/crt.hpp"

namespace {

// Implements the script commands as free functions that take the evaluator state and up to two
// operands and hand back a new GameValue. Most pass through Scalar on the way in and Result on the
// way out, while minimum, maximum, negation and the comparisons stay in float, where nothing needs
// rounding. Division and remainder are the two that use the state, to report a zero divisor.
// Random alone touches shared data, the generator GRandGen. Operand types are not checked here;
// the tables in coreCommandTables.cpp declare them.
inline double Scalar(const GameValue &v) { return static_cast<double>(v.GetScalar()); }
inline GameValue Result(double v) { return GameValue(static_cast<float>(v)); }

// Degrees to radians with the system's constant (not exactly pi / 180).
inline float ToRadians(double degrees) { return static_cast<float>(degrees * 0.01745329252); }
// Radians to degrees.
inline double ToDegrees(double radians) { return radians * 360 * 0.15915494309137826; }

} // namespace

// ---- arithmetic ----------------------------------------------------------------

GameValue Soucet(GameState *, const GameValue &a, const GameValue &b) { return Result(Scalar(a) + Scalar(b)); }
GameValue Rozdil(GameState *, const GameValue &a, const GameValue &b) { return Result(Scalar(a) - Scalar(b)); }
GameValue Soucin(GameState *, const GameValue &a, const GameValue &b) { return Result(Scalar(a) * Scalar(b)); }

GameValue Podil(GameState *state, const GameValue &a, const GameValue &b) {
  double divisor = Scalar(b);
  // Matches -0.0 as well as 0.0. The error is set and a plain 0 returned, so the caller does not
  // receive the infinity or NaN that the division would give.
  if (divisor == 0) {
    state->SetError(EvalDivZero);
    return GameValue(0.0f);
  }
  return Result(Scalar(a) / divisor);
}

GameValue Zbytek(GameState *state, const GameValue &a, const GameValue &b) {
  double divisor = Scalar(b);
  if (divisor == 0) {
    state->SetError(EvalDivZero);
    return GameValue(0.0f);
  }
  // fmod works on fractions and keeps the sign of the dividend: 4.5 and 3 give 1.5, -4.5 and 3
  // give -1.5.
  return Result(std::fmod(Scalar(a), divisor));
}

// A negative base with a fractional exponent gives NaN, and no script error is raised.
GameValue Na(GameState *, const GameValue &a, const GameValue &b) { return Result(std::pow(Scalar(a), Scalar(b))); }

GameValue ValMin(GameState *, const GameValue &a, const GameValue &b) {
  float x = a.GetScalar(), y = b.GetScalar();
  // Comparing with a NaN is false, so when either operand is NaN the result is b.
  return GameValue(x < y ? x : y);
}

GameValue ValMax(GameState *, const GameValue &a, const GameValue &b) {
  float x = a.GetScalar(), y = b.GetScalar();
  return GameValue(x > y ? x : y);
}

GameValue Plus(GameState *, const GameValue &a) {
  // A copy of the operand; arrays are copied deeply.
  GameValue copy;
  copy.Duplicate(a);
  return copy;
}

GameValue Minus(GameState *, const GameValue &a) { return GameValue(-a.GetScalar()); }

// ---- comparison and logic ------------------------------------------------------

GameValue CmpE(GameState *, const GameValue &a, const GameValue &b) { return GameValue(a.GetScalar() == b.GetScalar()); }
// With a NaN operand this comparison is true and the other five are false.
GameValue CmpNE(GameState *, const GameValue &a, const GameValue &b) { return GameValue(a.GetScalar() != b.GetScalar()); }
GameValue CmpL(GameState *, const GameValue &a, const GameValue &b) { return GameValue(a.GetScalar() < b.GetScalar()); }
GameValue CmpG(GameState *, const GameValue &a, const GameValue &b) { return GameValue(a.GetScalar() > b.GetScalar()); }
GameValue CmpLE(GameState *, const GameValue &a, const GameValue &b) { return GameValue(a.GetScalar() <= b.GetScalar()); }
GameValue CmpGE(GameState *, const GameValue &a, const GameValue &b) { return GameValue(a.GetScalar() >= b.GetScalar()); }

GameValue StrCmpE(GameState *, const GameValue &a, const GameValue &b) {
  return GameValue(stricmp(a.GetString().Data(), b.GetString().Data()) == 0);
}

GameValue StrCmpNE(GameState *, const GameValue &a, const GameValue &b) {
  return GameValue(stricmp(a.GetString().Data(), b.GetString().Data()) != 0);
}

// Both operands are finished values by now, so the C++ short circuit skips a read of b, not the
// running of script code.
GameValue BoolAnd(GameState *, const GameValue &a, const GameValue &b) { return GameValue(a.GetBool() && b.GetBool()); }
GameValue BoolOr(GameState *, const GameValue &a, const GameValue &b) { return GameValue(a.GetBool() || b.GetBool()); }
GameValue BoolNot(GameState *, const GameValue &a) { return GameValue(!a.GetBool()); }

// ---- mathematics ---------------------------------------------------------------

GameValue Stupne(GameState *, const GameValue &x) { return GameValue(ToRadians(Scalar(x))); }
// The table binds this to deg and Stupne to rad: 1 becomes about 57.29578.
GameValue Radian(GameState *, const GameValue &x) { return Result(ToDegrees(Scalar(x))); }

// ToRadians returns a float, so the angle is rounded before the sine is taken: 180 becomes
// 3.1415927 and the result is about -8.7e-8, not 0.
GameValue Sinus(GameState *, const GameValue &x) { return Result(std::sin(static_cast<double>(ToRadians(Scalar(x))))); }
GameValue Cosinus(GameState *, const GameValue &x) { return Result(std::cos(static_cast<double>(ToRadians(Scalar(x))))); }
GameValue Tangens(GameState *, const GameValue &x) { return Result(std::tan(static_cast<double>(ToRadians(Scalar(x))))); }

// Inverse functions: the angle is rounded to a float before conversion.
GameValue ASinus(GameState *, const GameValue &x) {
  return Result(ToDegrees(static_cast<float>(std::asin(Scalar(x)))));
}
GameValue ACosinus(GameState *, const GameValue &x) {
  return Result(ToDegrees(static_cast<float>(std::acos(Scalar(x)))));
}
GameValue ATangens(GameState *, const GameValue &x) {
  // The fixed second argument 1.0 keeps the angle between -90 and 90 degrees.
  return Result(ToDegrees(static_cast<float>(std::atan2(Scalar(x), 1.0))));
}
GameValue Atan2(GameState *, const GameValue &a, const GameValue &b) {
  return Result(ToDegrees(static_cast<float>(std::atan2(Scalar(a), Scalar(b)))));
}

// Zero gives minus infinity and a negative operand NaN, here and in FLn, without a script error.
GameValue FLog(GameState *, const GameValue &x) { return Result(std::log10(Scalar(x))); }
GameValue FLn(GameState *, const GameValue &x) { return Result(std::log(Scalar(x))); }
GameValue Exp(GameState *, const GameValue &x) { return Result(std::exp(Scalar(x))); }
GameValue Odmocnina(GameState *, const GameValue &x) { return Result(std::sqrt(Scalar(x))); }
GameValue Abs(GameState *, const GameValue &x) { return Result(std::fabs(Scalar(x))); }
GameValue Floor(GameState *, const GameValue &x) { return Result(std::floor(Scalar(x))); }
GameValue Ceil(GameState *, const GameValue &x) { return Result(std::ceil(Scalar(x))); }
// Halves round upwards.
GameValue Round(GameState *, const GameValue &x) { return Result(std::floor(Scalar(x) + 0.5)); }
// Looks at the stored float, so a result that overflowed while being rounded back is reported as
// not finite.
GameValue Finite(GameState *, const GameValue &x) { return GameValue(static_cast<bool>(std::isfinite(x.GetScalar()))); }

GameValue Random(GameState *, const GameValue &x) {
  // One draw per call, taken before the operand is read.
  float r = GRandGen.NextFloat();
  // The operand is a plain factor: a draw of 0.25 gives 2.5 for 10 and -2.5 for -10.
  return Result(Scalar(x) * r);
}

// ---- constants -----------------------------------------------------------------

GameValue BoolTrue(GameState *) { return GameValue(true); }
GameValue BoolFalse(GameState *) { return GameValue(false); }
// Rounds to the same float that Stupne gives for 180, so the two compare equal.
GameValue ScalarPi(GameState *) { return GameValue(3.14159265358979323846f); }
