/*
 * Evaluates configuration expressions over a kind's named values in two ways. EffectValueContext
 * compiles and evaluates a text in one go against the values it holds, while the CompileEffect
 * functions only compile, leaving code that the caller can evaluate later. Both rest on one rule:
 * a name's position in its list is the index of its value, so values given to compiled code must
 * follow the order of the names it was compiled with.
 */
#include "lib/Entities/effectValues.hpp"

#include <algorithm>

#include "El/SimpleExpression/simpleExpression.hpp"
#include "Es/Framework/appFrame.hpp"

namespace {

// The eight lists, built on first use.
const AutoArray<RString> *BuildEffectValueNames() {
  // The second dimension fits the longest list, 16 names and the closing nullptr that ends the
  // loop below. Reordering a list changes which value each name reads.
  static const char *const lists[EffectValueContext::KindCount][17] = {
      {"intensity", "interval", "fireIntensity", "fireInterval", "lifeTime", "surfNormalX", "surfNormalY",
       "surfNormalZ", "inSpeed", "inDirX", "inDirY", "inDirZ", "outSpeed", "outDirX", "outDirY", "outDirZ", nullptr},
      {"intensity", "damage", "positionX", "positionY", "positionZ", "speedX", "speedY", "speedZ", nullptr},
      {"density", "dustColor", "positionX", "positionY", "positionZ", "speedX", "speedY", "speedZ", nullptr},
      {"density", "size", "positionX", "positionY", "positionZ", "speedX", "speedY", "speedZ", nullptr},
      {"damage", "speed", "positionX", "positionY", "positionZ", nullptr},
      {"speed", "density", "positionX", "positionY", "positionZ", nullptr},
      {"burning", nullptr},
      {"colorR", "colorG", "colorB", "colorA", nullptr},
  };
  static AutoArray<RString> names[EffectValueContext::KindCount];
  // Adds to static arrays, so a second run would double every list. Names calls this only from a
  // static initialiser, which runs once.
  for (int kind = 0; kind < EffectValueContext::KindCount; ++kind)
    for (const char *const *name = lists[kind]; *name; ++name) names[kind].Add(RString(*name));
  return names;
}

} // namespace

const AutoArray<RString> &EffectValueContext::Names(int kind) {
  static const AutoArray<RString> *const names = BuildEffectValueNames();
  static const AutoArray<RString> none;
  return kind >= 0 && kind < KindCount ? names[kind] : none;
}

// The size comes from the name list, which keeps names and values in step; a kind out of range
// gives a context with no values.
EffectValueContext::EffectValueContext(int kind, float fill) : _kind(kind) {
  const int count = Names(kind).Size();
  _values.Resize(count);
  for (int i = 0; i < count; ++i) _values[i] = fill;
}

float EffectValueContext::Evaluate(const RString &text) const {
  const AutoArray<RString> &names = Names(_kind);
  ExpressionCode code;
  // A name is resolved by its position: in kind 4, "speed" is second and so reads _values[1]. A
  // failed compilation is logged, and the code still goes on to the evaluation.
  if (!code.Compile(text, names.Data(), names.Size()))
    LogReportLine("Error compiling '%s' in effect values of kind %d", text.Data() ? text.Data() : "", _kind);
  // Starts at 0, so an evaluation that writes nothing gives 0.
  float result = 0;
  (void)code.Evaluate(result, _values.Data(), _values.Size());
  return result;
}

float EffectValueContext::Value(const ParamEntry &entry) const {
  if (entry.IsArray()) {
    FailedCheck(EffectValueSource::File, EffectValueSource::PolynomLine, EffectValueSource::PolynomMessage);
    return 0.0f;
  }
  return Evaluate(entry.GetValue());
}

Color EffectValueContext::Colour(const ParamEntry &entry) const {
  const int size = entry.IsArray() ? entry.GetSize() : 0;
  if (size != 3 && size != 4) return Color(1, 1, 1, 1);
  // Starting from 1 gives an array of three its alpha, since the loop then never reaches the
  // fourth channel.
  float channels[4] = {1, 1, 1, 1};
  for (int i = 0; i < size; ++i) {
    const IParamArrayValue &item = entry[i];
    if (item.IsArrayValue()) {
      FailedCheck(EffectValueSource::File, EffectValueSource::PolynomLine, EffectValueSource::PolynomMessage);
      // Only this channel becomes 0; the remaining items are still evaluated.
      channels[i] = 0;
      continue;
    }
    const RStringB text = item.GetValueRaw();
    channels[i] = Evaluate(RString(text.Data()));
  }
  return Color(channels[0], channels[1], channels[2], channels[3]);
}

void SetFirstFiveValues(EffectValueContext &context, float a, float b, float c, float d, float e) {
  const float values[5] = {a, b, c, d, e};
  // Kind 7 has four values, so e is dropped; kind 6 takes a alone.
  const int count = std::min(context.Size(), 5);
  for (int i = 0; i < count; ++i) context[i] = values[i];
}

namespace {

// Compiles one array element's text; a nested array does not compile.
bool CompileEffectItem(const IParamArrayValue &item, const AutoArray<RString> &names, ExpressionCode &code) {
  if (item.IsArrayValue()) {
    // Clears whatever an earlier compilation left in this part.
    code.Clear();
    return false;
  }
  const RStringB text = item.GetValueRaw();
  return code.Compile(RString(text.Data()), names.Data(), names.Size());
}

// The colour's parts from count items given by item(i).
template <class Item>
bool CompileEffectColorParts(int count, Item item, const AutoArray<RString> &names, ExpressionCode (&parts)[4]) {
  // A value that is no array arrives here with a count of 0 and so becomes constant white,
  // reported as false.
  if (count != 3 && count != 4) {
    for (ExpressionCode &part : parts) part.SetConstant(1);
    return false;
  }
  bool ok = true;
  for (int i = 0; i < count; ++i) {
    const IParamArrayValue *value = item(i);
    if (!value) {
      parts[i].Clear();
      ok = false;
      continue;
    }
    // The compilation stands before "&& ok" on purpose: the other way round, one failure would
    // skip the later parts and leave their old code in place.
    ok = CompileEffectItem(*value, names, parts[i]) && ok;
  }
  if (count == 3) parts[3].SetConstant(1);
  return ok;
}

} // namespace

bool CompileEffectVector(const ParamEntry &entry, const AutoArray<RString> &names, ExpressionCode (&parts)[3]) {
  // The size is asked only of an array, as the first test ends the condition otherwise.
  if (!entry.IsArray() || entry.GetSize() != 3) {
    for (ExpressionCode &part : parts) part.SetConstant(0);
    return false;
  }
  bool ok = true;
  // As with colours, each part is compiled even after an earlier one failed.
  for (int i = 0; i < 3; ++i) ok = CompileEffectItem(entry[i], names, parts[i]) && ok;
  return ok;
}

bool CompileEffectColor(const ParamEntry &entry, const AutoArray<RString> &names, ExpressionCode (&parts)[4]) {
  const int count = entry.IsArray() ? entry.GetSize() : 0;
  // The lambda hides how items are reached: an entry yields a reference, whose address is taken,
  // while the overload below gets a pointer that is checked for null.
  return CompileEffectColorParts(
      count, [&](int i) { return &entry[i]; }, names, parts);
}

bool CompileEffectColor(const IParamArrayValue &item, const AutoArray<RString> &names, ExpressionCode (&parts)[4]) {
  const int count = item.IsArrayValue() ? item.GetItemCount() : 0;
  return CompileEffectColorParts(
      count, [&](int i) { return item[i]; }, names, parts);
}
