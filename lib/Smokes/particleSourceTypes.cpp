/*
 * Turns "CfgCloudlets" classes into particle source types and fills sources from them. The bank
 * constructs a type on the first request for a name and kind: plain values are read directly,
 * expression entries are compiled against the kind's value names. InitFromType evaluates those
 * expressions with one set of effect values into the source and into a CParticleType that its
 * particles share. LoadWithExpressions does this once and also compiles a set of expressions for
 * the source itself, which SimulateWithExpressions evaluates at each step. Failed expressions are
 * logged and the remaining ones are still processed.
 */
#include "lib/Smokes/particleSourceTypes.hpp"

#include <cmath>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/effectValues.hpp"

namespace {

// The class of the name in "CfgCloudlets"; missing ones are reported by
// the lookup and read as the error class.
ParamEntryPtr CloudletClassOf(const RString &name) {
  // Data can be null for a name, and the lookup then gets an empty text, as in the bank's name
  // comparison.
  return Pars() >> "CfgCloudlets" >> (name.Data() ? name.Data() : "");
}

RString CloudletEntryPath(const ParamEntryPtr &cls, const char *key) { return cls->GetContext(key); }

void ReportCompilation(const ParamEntryPtr &cls, const char *key) {
  const RString path = CloudletEntryPath(cls, key);
  LogReportLine("Error during compilation of %s", path.Data() ? path.Data() : "");
}

// Compiles one entry against the names, whose order fixes the slots the values must come in at
// evaluation. An array found here is not read with GetValue but compiled as empty text. A failure
// is only logged, and the caller goes on with the next entry.
void CompileScalar(const ParamEntryPtr &cls, const char *key, const AutoArray<RString> &names, ExpressionCode &code) {
  ParamEntryPtr entry = cls >> key;
  const RString text = entry->IsArray() ? RString() : entry->GetValue();
  if (!code.Compile(text, names.Data(), names.Size())) ReportCompilation(cls, key);
}

// The three components share one result, so a failure in any of them is logged with the entry's
// path and without an index.
void CompileVector(const ParamEntryPtr &cls, const char *key, const AutoArray<RString> &names,
                   ExpressionCode (&parts)[3]) {
  ParamEntryPtr entry = cls >> key;
  if (!CompileEffectVector(*entry, names, parts)) ReportCompilation(cls, key);
}

void CompileColor(const ParamEntryPtr &cls, const char *key, const AutoArray<RString> &names,
                  ExpressionCode (&parts)[4]) {
  ParamEntryPtr entry = cls >> key;
  if (!CompileEffectColor(*entry, names, parts)) ReportCompilation(cls, key);
}

void ReportElement(const ParamEntryPtr &cls, const char *key, int index) {
  const RString path = CloudletEntryPath(cls, key);
  LogReportLine("Error during compilation of element %d of %s", index, path.Data() ? path.Data() : "");
}

void CompileScalars(const ParamEntryPtr &cls, const char *key, const AutoArray<RString> &names,
                    AutoArray<ExpressionCode> &codes) {
  ParamEntryPtr entry = cls >> key;
  // Cleared before the type check, so an entry that is not an array leaves no codes. The
  // particle's curve is then empty, and its look-up answers with a fixed value: 1 for the size, 0
  // for the animation speed.
  codes.Clear();
  if (!entry->IsArray()) {
    ReportCompilation(cls, key);
    return;
  }
  const int count = entry->GetSize();
  // One code for each item, also for those that fail, because an item's place in the array is its
  // place in the particle's life: of three sizes the second belongs to half the life time and must
  // stay second.
  codes.Resize(count);
  for (int i = 0; i < count; ++i) {
    const IParamArrayValue &item = (*entry)[i];
    // A nested array is refused before its text is asked for; the items after it are still
    // compiled.
    const bool ok = !item.IsArrayValue() &&
                    codes[i].Compile(RString(item.GetValueRaw().Data()), names.Data(), names.Size());
    if (!ok) ReportElement(cls, key, i);
  }
}

void CompileColors(const ParamEntryPtr &cls, const char *key, const AutoArray<RString> &names,
                   AutoArray<ExpressionColor> &colors) {
  ParamEntryPtr entry = cls >> key;
  // The same rules as in CompileScalars, with four expressions for an item. An empty colour curve
  // makes the particles take (0, 0, 0, 0).
  colors.Clear();
  if (!entry->IsArray()) {
    ReportCompilation(cls, key);
    return;
  }
  const int count = entry->GetSize();
  colors.Resize(count);
  for (int i = 0; i < count; ++i)
    if (!CompileEffectColor((*entry)[i], names, colors[i].parts)) ReportElement(cls, key, i);
}

// An optional entry's value; the default when it is missing.
int OptionalInt(const ParamEntryPtr &cls, const char *key, int def) {
  // FindEntry instead of >>, so a missing entry quietly becomes the default and is not reported by
  // the lookup.
  ParamEntryPtr entry = cls->FindEntry(key);
  return entry ? int(entry->GetInt()) : def;
}
bool OptionalBool(const ParamEntryPtr &cls, const char *key, bool def) {
  ParamEntryPtr entry = cls->FindEntry(key);
  return entry ? entry->GetBool() : def;
}

// The kind by its name; a name outside the table is reported and reads as
// a billboard, the kind every drawing and query knows.
ParticleKind ParticleKindOf(const ParamEntryPtr &cls) {
  ParamEntryPtr entry = cls >> "particleType";
  const RString text = entry->GetValue();
  const int32_t value = GetEnumValue(ParticleKindNames(), text.Data() ? text.Data() : "");
  if (value == int32_t(ParticleKind::SpaceObject)) return ParticleKind::SpaceObject;
  // The FindEntry test keeps a missing entry out of this message, since the lookup by >> has
  // reported it already.
  if (value != int32_t(ParticleKind::Billboard) && cls->FindEntry("particleType")) {
    const RString path = CloudletEntryPath(cls, "particleType");
    ShowErrorMessageLevel(3, "%s: Unknown enum value %s", path.Data() ? path.Data() : "", text.Data() ? text.Data() : "");
  }
  return ParticleKind::Billboard;
}

} // namespace

// Reads the class once, plain values first. The codes hold no effect values, so one type can serve
// many sources, but they fit only values of the same kind; InitFromType ensures that by asking the
// bank with the kind of its own values.
ParticleSourceType::ParticleSourceType(const RString &name, int kind) : _name(name), _kind(kind) {
  const ParamEntryPtr cls = CloudletClassOf(name);
  _shapeName = (cls >> "particleShape")->GetValue();
  _frameSource.ntieth = OptionalInt(cls, "particleFSNtieth", 1);
  _frameSource.index = OptionalInt(cls, "particleFSIndex", 0);
  _frameSource.frameCount = OptionalInt(cls, "particleFSFrameCount", 1);
  _frameSource.loop = OptionalBool(cls, "particleFSLoop", true);
  _animationName = (cls >> "animationName")->GetValue();
  _particleType = ParticleKindOf(cls);
  _onTimerScript = (cls >> "onTimerScript")->GetValue();
  _beforeDestroyScript = (cls >> "beforeDestroyScript")->GetValue();
  _onSurface = OptionalBool(cls, "onSurface", true);
  _angleVar = (cls >> "angleVar")->GetFloat();
  _sizeVar = (cls >> "sizeVar")->GetFloat();

  const AutoArray<RString> &names = EffectValueContext::Names(kind);
  CompileScalar(cls, "interval", names, _interval);
  CompileScalar(cls, "circleRadius", names, _circleRadius);
  CompileVector(cls, "circleVelocity", names, _circleVelocity);
  CompileScalar(cls, "timerPeriod", names, _timerPeriod);
  CompileScalar(cls, "lifeTime", names, _lifeTime);
  CompileVector(cls, "moveVelocity", names, _moveVelocity);
  CompileScalar(cls, "rotationVelocity", names, _rotationVelocity);
  CompileScalar(cls, "weight", names, _weight);
  CompileScalar(cls, "volume", names, _volume);
  CompileScalar(cls, "rubbing", names, _rubbing);
  CompileScalar(cls, "angle", names, _angle);
  // Size, color and animationSpeed are curves spread evenly over the life time, unlike the single
  // values around them: sizes 1, 3, 2 mean 1 at birth, 3 at half the life and 2 at the end.
  CompileScalars(cls, "size", names, _size);
  CompileColors(cls, "color", names, _color);
  CompileScalars(cls, "animationSpeed", names, _animationSpeed);
  CompileScalar(cls, "randomDirectionPeriod", names, _randomDirectionPeriod);
  CompileScalar(cls, "randomDirectionIntensity", names, _randomDirectionIntensity);
  CompileScalar(cls, "lifeTimeVar", names, _lifeTimeVar);
  CompileVector(cls, "positionVar", names, _positionVar);
  CompileVector(cls, "moveVelocityVar", names, _moveVelocityVar);
  CompileScalar(cls, "rotationVelocityVar", names, _rotationVelocityVar);
  CompileColor(cls, "colorVar", names, _colorVar);
  CompileScalar(cls, "randomDirectionPeriodVar", names, _randomDirectionPeriodVar);
  CompileScalar(cls, "randomDirectionIntensityVar", names, _randomDirectionIntensityVar);
}

// Names compare without regard to case, so "Smoke" and "smoke" of one kind share the type made
// first, while the same name with another kind gets a type of its own. A type is kept even when
// some of its expressions failed, so those failures are logged at the first request and not at
// each start of an effect.
Ref<ParticleSourceType> ParticleSourceTypeBank::New(const RString &name, int kind) {
  const char *text = name.Data() ? name.Data() : "";
  for (const Ref<ParticleSourceType> &type : _types) {
    const char *known = type->GetName().Data() ? type->GetName().Data() : "";
    if (type->GetKind() == kind && stricmp(known, text) == 0) return type;
  }
  Ref<ParticleSourceType> type = new ParticleSourceType(name, kind);
  _types.Add(type);
  return type;
}

ParticleSourceTypeBank &ParticleSourceTypes() {
  // Created on the first call, so the bank does not depend on the order in which the program's
  // statics are set up.
  static ParticleSourceTypeBank bank;
  return bank;
}

// ---- filling a source ----------------------------------------------------------------------

namespace {

// Evaluation of one member into the source, reporting a failure with the
// member's and the type's names.
class TypeEvaluation {
public:
  // Keeps bare pointers into the values and the name, so the object must not outlive either;
  // InitFromType uses it as a local.
  TypeEvaluation(const EffectValueContext &values, const RString &typeName)
      : _values(values.Data()), _count(values.Size()), _typeName(typeName.Data() ? typeName.Data() : "") {}

  void Scalar(const ExpressionCode &code, float &member, const char *name) const {
    if (!code.Evaluate(member, _values, _count)) Report(name);
  }
  void Vector(const ExpressionCode (&code)[3], Vector3P &member, const char *name) const {
    bool ok = true;
    for (int i = 0; i < 3; ++i) {
      float part = 0;
      // Evaluate stands before the && so that the remaining components are evaluated after a
      // failure too. A component that it leaves unwritten is 0.
      ok = code[i].Evaluate(part, _values, _count) && ok;
      member[i] = part;
    }
    if (!ok) Report(name);
  }
  // A colour of the four parts; true when all evaluated.
  bool Colour(const ExpressionCode (&code)[4], Color &member) const {
    float parts[4] = {0, 0, 0, 0};
    bool ok = true;
    for (int i = 0; i < 4; ++i) ok = code[i].Evaluate(parts[i], _values, _count) && ok;
    member = Color(parts[0], parts[1], parts[2], parts[3]);
    return ok;
  }
  void Colour(const ExpressionCode (&code)[4], Color &member, const char *name) const {
    if (!Colour(code, member)) Report(name);
  }
  // An array element that fails (the evaluation fails a result that is not
  // finite too) is reported with its index and stored as 0, since the
  // particles draw with it every step.
  void Element(const ExpressionCode &code, float &member, const char *name, int index) const {
    if (code.Evaluate(member, _values, _count)) return;
    ReportElement(name, index);
    member = 0;
  }
  void ColourElement(const ExpressionColor &code, Color &member, int index) const {
    const bool ok = Colour(code.parts, member);
    const bool finite = std::isfinite(member.r) && std::isfinite(member.g) && std::isfinite(member.b) &&
                        std::isfinite(member.a);
    // Only parts that are not finite are replaced: (1, inf, 0.5, 1) becomes (1, 0, 0.5, 1), and
    // the good parts keep their values.
    if (!ok || !finite) {
      ReportElement("_color", index);
      if (!std::isfinite(member.r)) member.r = 0;
      if (!std::isfinite(member.g)) member.g = 0;
      if (!std::isfinite(member.b)) member.b = 0;
      if (!std::isfinite(member.a)) member.a = 0;
    }
  }

private:
  void Report(const char *name) const { LogReportLine("Error during evaluation of expression %s in %s", name, _typeName); }
  void ReportElement(const char *name, int index) const {
    LogReportLine("Error during evaluation of expression %s[%d] in %s", name, index, _typeName);
  }

  const float *_values;
  int _count;
  const char *_typeName;
};

} // namespace

// Starts the source from a type: plain values are copied, a particle type is chosen, then each
// expression is evaluated once. An attachment made by AttachToObject is lost here, so a source
// must be attached afterwards.
void CParticleSourceBase::InitFromType(const RString &name, const EffectValueContext &values) {
  _typeName = name;
  Ref<ParticleSourceType> type = ParticleSourceTypes().New(name, values.GetKind());
  const ParticleSourceType &t = *type;

  // A loaded model is kept while its name stays the same. For another name it is dropped, and the
  // next emission step asks for the new one.
  if (!(_params._shapeName == t._shapeName)) _params._shape = nullptr;
  _params._shapeName = t._shapeName;
  _params._frameSource = t._frameSource;
  _params._animationName = t._animationName;
  _params._onSurface = t._onSurface;
  _variance._angle = t._angleVar;
  _variance._sizeCoef = t._sizeVar;

  // A new particle type; one that only this source holds (no particle was
  // made from it) is refilled in place, which no one can tell apart.
  Ref<CParticleType> particles = _params._type;
  // The two references are _params._type and the local particles. Each CParticle holds its type as
  // well, so with one living particle the count is 3 and a new type is made; otherwise that
  // particle's curves and scripts would change in flight.
  if (particles && particles->RefCounter() == 2) {
    CParticleType &reused = *particles;
    // None of these members is written by the evaluation below, so a refilled type would keep the
    // old attachment and coefficients without this reset.
    reused._sizeCoef = 1;
    reused._colorCoef = Color(1, 1, 1, 1);
    reused._animationSpeedCoef = 1;
    reused._position = VZero;
    reused._object = nullptr;
    reused._isObject = false;
  } else {
    particles = new CParticleType();
  }
  particles->_type = t._particleType;
  particles->_onTimerScript = t._onTimerScript;
  particles->_beforeDestroyScript = t._beforeDestroyScript;
  _params._type = particles;
  CParticleType &p = *particles;

  const TypeEvaluation e(values, name);
  e.Scalar(t._interval, _interval, "_interval");
  e.Scalar(t._circleRadius, _circleRadius, "_circleRadius");
  e.Vector(t._circleVelocity, _circleVelocity, "_circleVelocity");
  e.Scalar(t._timerPeriod, p._timerPeriod, "_timerPeriod");
  e.Scalar(t._lifeTime, p._lifeTime, "_lifeTime");
  e.Vector(t._moveVelocity, p._moveVelocity, "_moveVelocity");
  e.Scalar(t._rotationVelocity, p._rotationVelocity, "_rotationVelocity");
  e.Scalar(t._weight, p._weight, "_weight");
  e.Scalar(t._volume, p._volume, "_volume");
  e.Scalar(t._rubbing, p._rubbing, "_rubbing");
  e.Scalar(t._angle, p._angle, "_angle");
  // Sized to the type's codes first, as a refilled particle type may still hold a curve of another
  // length.
  p._size.Resize(t._size.Size());
  for (int i = 0; i < t._size.Size(); ++i) e.Element(t._size[i], p._size[i], "_size", i);
  p._color.Resize(t._color.Size());
  for (int i = 0; i < t._color.Size(); ++i) e.ColourElement(t._color[i], p._color[i], i);
  p._animationSpeed.Resize(t._animationSpeed.Size());
  for (int i = 0; i < t._animationSpeed.Size(); ++i)
    e.Element(t._animationSpeed[i], p._animationSpeed[i], "_animationSpeed", i);
  e.Scalar(t._randomDirectionPeriod, p._randomDirectionPeriod, "_randomDirectionPeriod");
  e.Scalar(t._randomDirectionIntensity, p._randomDirectionIntensity, "_randomDirectionIntensity");
  // The variances are spreads around the type's values. CreateParticle draws on both sides, so a
  // life time of 4 with a variance of 1 gives 3 to 5.
  e.Scalar(t._lifeTimeVar, _variance._lifeTime, "_lifeTimeVar");
  e.Vector(t._positionVar, _variance._position, "_positionVar");
  e.Vector(t._moveVelocityVar, _variance._moveVelocity, "_moveVelocityVar");
  e.Scalar(t._rotationVelocityVar, _variance._rotationVelocity, "_rotationVelocityVar");
  // This spread becomes an exponent in CreateParticle, so 0 leaves a colour part unchanged.
  e.Colour(t._colorVar, _variance._colorCoef, "_colorVar");
  e.Scalar(t._randomDirectionPeriodVar, _variance._randomDirectionPeriod, "_randomDirectionPeriodVar");
  e.Scalar(t._randomDirectionIntensityVar, _variance._randomDirectionIntensity, "_randomDirectionIntensityVar");
}

// Prepares a source for SimulateWithExpressions. InitFromType supplies what the steps do not
// evaluate again: the model, the scripts and the curves of size, colour and animation speed.
void CParticleSourceBase::LoadWithExpressions(const RString &name, int kind) {
  const EffectValueContext zero(kind, 0);
  InitFromType(name, zero);
  const ParamEntryPtr cls = CloudletClassOf(name);
  const AutoArray<RString> &names = EffectValueContext::Names(kind);
  ParticleSourceExpressions &x = _expressions;
  // Compiled into the source itself and not taken from the shared type, because this set also has
  // position, sizeCoef, colorCoef and animationSpeedCoef, which the type does not read.
  CompileScalar(cls, "interval", names, x.interval);
  CompileScalar(cls, "circleRadius", names, x.circleRadius);
  CompileVector(cls, "circleVelocity", names, x.circleVelocity);
  CompileScalar(cls, "timerPeriod", names, x.timerPeriod);
  CompileScalar(cls, "lifeTime", names, x.lifeTime);
  CompileVector(cls, "position", names, x.position);
  CompileVector(cls, "moveVelocity", names, x.moveVelocity);
  CompileScalar(cls, "rotationVelocity", names, x.rotationVelocity);
  CompileScalar(cls, "weight", names, x.weight);
  CompileScalar(cls, "volume", names, x.volume);
  CompileScalar(cls, "rubbing", names, x.rubbing);
  CompileScalar(cls, "angle", names, x.angle);
  // The coefficients vary the curves without evaluating them again: each step gives a new factor,
  // and a particle copies it when it is made.
  CompileScalar(cls, "sizeCoef", names, x.sizeCoef);
  CompileColor(cls, "colorCoef", names, x.colorCoef);
  CompileScalar(cls, "animationSpeedCoef", names, x.animationSpeedCoef);
  CompileScalar(cls, "randomDirectionPeriod", names, x.randomDirectionPeriod);
  CompileScalar(cls, "randomDirectionIntensity", names, x.randomDirectionIntensity);
  CompileScalar(cls, "lifeTimeVar", names, x.lifeTimeVar);
  CompileVector(cls, "positionVar", names, x.positionVar);
  CompileVector(cls, "moveVelocityVar", names, x.moveVelocityVar);
  CompileScalar(cls, "rotationVelocityVar", names, x.rotationVelocityVar);
  CompileColor(cls, "colorVar", names, x.colorVar);
  CompileScalar(cls, "randomDirectionPeriodVar", names, x.randomDirectionPeriodVar);
  CompileScalar(cls, "randomDirectionIntensityVar", names, x.randomDirectionIntensityVar);
}
