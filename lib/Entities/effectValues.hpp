#pragma once
// Effect value contexts: the named numbers that the owner of an effect or a
// light fills at run time (an explosion's intensity, a dust cloud's speed, a
// fire's burning state, a light's colour), and the evaluation of the simple
// expressions in configuration values over them. The kind of a context
// chooses one of eight fixed lists of names.
#include <cstdint>

#include "El/Math/color.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/SimpleExpression/simpleExpression.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"

namespace EffectValueSource {
// Source position of the check on an array where a value is expected.
constexpr const char *File = "Lib/effectValues";
constexpr int PolynomLine = 64;
constexpr const char *PolynomMessage = "Polynoms no longer supported";
} // namespace EffectValueSource

class EffectValueContext {
public:
  // The number of kinds (0 to 7).
  static constexpr int KindCount = 8;

  // A context of the kind whose values (one per name of the kind's list) all
  // hold fill. A kind outside 0..7 has no names.
  EffectValueContext(int kind, float fill);

  // The names of a kind's values, in order; empty for a kind outside 0..7.
  static const AutoArray<RString> &Names(int kind);

  int GetKind() const { return _kind; }
  int Size() const { return _values.Size(); }
  float operator[](int index) const { return _values[index]; }
  float &operator[](int index) { return _values[index]; }
  const float *Data() const { return _values.Data(); }

  // The entry's text as a simple expression over the context's values; an
  // array reports that it is not supported and gives 0.
  float Value(const ParamEntry &entry) const;
  // (red, green, blue) with alpha 1 from an array of 3 values, (red, green,
  // blue, alpha) from one of 4; white for anything else.
  Color Colour(const ParamEntry &entry) const;

private:
  float Evaluate(const RString &text) const;

  int _kind;
  AutoArray<float> _values;
};

// Writes the first five values (of kind 0: "intensity", "interval",
// "fireIntensity", "fireInterval", "lifeTime"); a context with fewer values
// takes as many as it has.
void SetFirstFiveValues(EffectValueContext &context, float a, float b, float c, float d, float e);

// The compiled forms of effect values over a list of names. A vector is
// three expressions from an array of 3; otherwise its parts become the
// constant 0. A colour is four expressions from an array of 4, or of 3 with
// alpha the constant 1; otherwise its parts become the constant 1. False
// when the value has another form or a part does not compile (the part
// stays as the compiler left it).
bool CompileEffectVector(const ParamEntry &entry, const AutoArray<RString> &names, ExpressionCode (&parts)[3]);
bool CompileEffectColor(const ParamEntry &entry, const AutoArray<RString> &names, ExpressionCode (&parts)[4]);
// The same for an item of an array (an element of an array of colours).
bool CompileEffectColor(const IParamArrayValue &item, const AutoArray<RString> &names, ExpressionCode (&parts)[4]);
